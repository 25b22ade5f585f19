#!/usr/bin/env bash
# Builds the saver for 64-bit Windows with Debian's mingw-w64 in build-win/:
# build-win/tavrin.scr, linked statically (no DLL beside it), and the test
# tools scripts/test-windows.sh runs beside it, and the help page. Warnings
# are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIN_WERROR=ON \
      -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build build-win -j"$jobs"
# The help page the settings dialog's Help opens, beside the .scr.
cp dialog/help/tavrin000.htm build-win/
