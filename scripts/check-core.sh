#!/usr/bin/env bash
# The portability gates of the core (the folders in TAVRIN_CORE_FOLDERS of
# CMakeLists.txt): built once on their own with nothing but the standard
# library found, so that a Qt (or X11, Wayland, SDL) include there fails to
# compile, with the core's own tests (CORE in tests/), which run there; and
# compiled again with Debian's Windows cross compiler (mingw-w64,
# the -posix variant), so that the core stays portable. Its tests are built
# for Windows and run under wine by scripts/test-windows-core.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake -S . -B build-core -G Ninja -DTAVRIN_CORE_ONLY=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-core -j"$(nproc)"
ctest --test-dir build-core --output-on-failure -j"$(nproc)" --no-tests=error
cmake -S . -B build-core-win -G Ninja -DTAVRIN_CORE_ONLY=ON -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTAVRIN_BUILD_TESTS=OFF >/dev/null
cmake --build build-core-win -j"$(nproc)"
echo "check-core: the core builds without Qt and compiles for Windows"
