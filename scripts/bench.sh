#!/usr/bin/env bash
# Installs what is missing, builds tavrin with its benchmarks in build/ and runs
# every benchmark program found under build/bench, printing their results.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_BUILD_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen QT_QPA_FONTDIR=/usr/share/fonts LANG=C.UTF-8 LC_ALL=C.UTF-8
status=0
found=0
while IFS= read -r program; do
  found=1
  echo "== ${program#build/}"
  "$program" "$@" || status=1
  echo
done < <(find -L build/bench -type f -executable -not -path '*/CMakeFiles/*' | sort)
if [ "$found" -eq 0 ]; then
  echo "bench: no benchmark programs in build/bench (is Google Benchmark installed?)" >&2
  exit 1
fi
exit "$status"
