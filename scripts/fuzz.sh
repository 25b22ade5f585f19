#!/usr/bin/env bash
# Builds every libFuzzer target with clang, ASan and UBSan in build-fuzz/
# (TAVRIN_FUZZ_BUILD_DIR) and runs each one found in <build>/fuzz/bin for
# FUZZ_SECONDS (default 30) from its seed corpus. Any finding (crash, leak,
# undefined behaviour, timeout, a broken model check) fails the script; the
# input that caused it is kept in <build>/fuzz/findings/<target>/ and belongs
# as a row in the unit tests' tables.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/install-deps.sh
seconds=${FUZZ_SECONDS:-30}
build=${TAVRIN_FUZZ_BUILD_DIR:-build-fuzz}
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVRIN_FUZZ=ON -DTAVRIN_BUILD_TESTS=OFF -DTAVRIN_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" >/dev/null
cmake --build "$build" -j"$(nproc)" --target tavrin_fuzzers

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/sanitizers/ubsan.supp"
export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8
# Targets that write a scratch file per input do it in memory where possible.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm

failed=()
count=0
for exe in $(find "$build/fuzz/bin" -maxdepth 1 -type f -perm -u+x | sort); do
  name=$(basename "$exe")
  seeds=$(cat "$exe.seeds" 2>/dev/null || true)
  corpus="$build/fuzz/corpus/$name"
  findings="$build/fuzz/findings/$name"
  mkdir -p "$corpus" "$findings"
  dirs=("$corpus")
  [ -n "$seeds" ] && [ -d "$seeds" ] && dirs+=("$seeds")
  count=$((count + 1))
  echo "fuzz: $name for $seconds s"
  if ! "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
      -artifact_prefix="$findings/" -print_final_stats=1 "${dirs[@]}" >"$build/fuzz/$name.log" 2>&1; then
    echo "fuzz: $name found a fault; the last lines of $build/fuzz/$name.log:" >&2
    tail -n 40 "$build/fuzz/$name.log" >&2
    failed+=("$name")
  else
    grep -E '^stat::(number_of_executed_units|new_units_added)' "$build/fuzz/$name.log" | tr '\n' ' '
    echo
  fi
done
[ "$count" -gt 0 ] || { echo "fuzz: no fuzz targets were built" >&2; exit 1; }
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: $count targets, no findings"
