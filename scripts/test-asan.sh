#!/usr/bin/env bash
# Builds tavrin and its tests with AddressSanitizer and UndefinedBehavior-
# Sanitizer in build-asan/ (TAVRIN_ASAN_BUILD_DIR) and runs the whole suite
# there. Any report fails the run, apart from the entries of
# scripts/sanitizers/*.supp (system libraries, each with its reason).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/install-deps.sh
build=${TAVRIN_ASAN_BUILD_DIR:-build-asan}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVRIN_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS='-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined' \
  -DCMAKE_EXE_LINKER_FLAGS='-fsanitize=address,undefined' >/dev/null
cmake --build "$build" -j"$(nproc)"

# The tests' child processes (the real tavrin) inherit these.
# strict_string_checks stays off: libxkbcommon-x11 hands strndup() names that
# are not NUL-terminated, which strndup allows.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/sanitizers/ubsan.supp"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600 "$@"
