#!/usr/bin/env bash
# Installs what is missing, builds tavrin in build/ and runs the end-to-end
# benchmark (bench/e2e/measure.sh): the real saver full screen on its own
# Xvfb, its ticks per second and the CPU time of it and of the X server per
# tick, against a frame memcpy and against memscroller on the same Xvfb.
# TAVRIN_BUILD_DIR picks an existing build instead; the environment of
# measure.sh (ROUNDS, MEASURE, SCENARIOS, EARLIER...) passes through.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TAVRIN_BUILD_DIR:-}
if [ -z "$build" ]; then
  scripts/build.sh
  build=build
fi
cmake --build "$build" --target tavrin FrameCopy FrameCounter FirstLine >/dev/null
exec bench/e2e/measure.sh "$build/tavrin/tavrin" "$build/bench/e2e/FrameCopy" \
  "$build/bench/e2e/libFrameCounter.so" "$build/bench/e2e/FirstLine"
