#!/usr/bin/env bash
# The portable core's own tests (CORE in tests/) built for 64-bit Windows
# with Debian's mingw-w64 (googletest from Debian's sources, everything
# linked statically) in build-win-core/, and run under wine: each test
# program is one CTest test with a timeout, in a wine prefix made for this
# run alone (no display: no window is opened) and removed at its end.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

start=$SECONDS
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
cmake -S . -B build-win-core -G Ninja -DTAVRIN_CORE_ONLY=ON -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build build-win-core -j"$jobs"

run=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-wine.XXXXXX")
export WINEPREFIX="$run/prefix" WINEDEBUG=-all DISPLAY=
# No offer to install Mono or Gecko while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
finish() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$run"
}
trap finish EXIT
timeout 300 wineboot -i >/dev/null 2>&1
timeout 120 wineserver -w

status=0
ctest --test-dir build-win-core --output-on-failure -j"$jobs" --no-tests=error --timeout 300 ||
    status=$?
log=build-win-core/Testing/Temporary/LastTest.log
# gtest's closing lines of every program: "[  PASSED  ] N tests.", and
# "[  SKIPPED ] N tests" when some were skipped.
read -r passed skipped < <(awk '/^\[  PASSED  \]/ {p += $4} /^\[  SKIPPED \]/ {s += $4}
                                END {print p + 0, s + 0}' "$log")
echo "test-windows-core: $passed cases passed, $skipped skipped, under wine in $((SECONDS - start)) s"
exit $status
