#!/usr/bin/env bash
# Builds tavrin in build/ (or uses TAVRIN_BUILD_DIR) and runs the soak
# benchmark (bench/soak/soak.sh) for MINUTES (default 30): the saver at
# Interval 1 in smooth mode with looping file and sound lists, and the growth
# of its memory, open files and CPU per tick after the first minute.
# WAYLAND=1 runs it on a headless sway (tests/run-sway.sh) through the native
# Wayland front end instead of on Xvfb; SOUND=0 runs it silent.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TAVRIN_BUILD_DIR:-}
if [ -z "$build" ]; then
  scripts/build.sh
  build=build
fi
cmake --build "$build" --target tavrin FrameCounter >/dev/null
soak=(bench/soak/soak.sh "$build/tavrin/tavrin" "${1:-30}" "$build/bench/e2e/libFrameCounter.so")
if [ "${WAYLAND:-0}" = 1 ]; then
  exec tests/run-sway.sh "${soak[@]}"
fi
exec "${soak[@]}"
