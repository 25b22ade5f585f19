#!/usr/bin/env bash
# Installs what is missing, builds tavrin in build/ and runs the end-to-end
# benchmarks: bench/e2e/measure.sh (the real saver full screen on its own
# Xvfb, its ticks per second and the CPU time of it and of the X server per
# tick, against a frame memcpy and against memscroller on the same Xvfb),
# then bench/e2e/measure-wayland.sh beside a headless sway (the native
# Wayland front end against the same build on Xwayland and on Xvfb), then
# bench/e2e/sigterm.sh (the time SIGTERM takes to end a run and the CPU while
# the music plays, by what the sound list holds, against the music off).
# TAVRIN_BUILD_DIR picks an existing build instead; E2E_PARTS (default
# "x11 wayland sigterm") picks the parts; the environment of the measure scripts
# (ROUNDS, MEASURE, SCENARIOS, WAYLAND_SCENARIOS, EARLIER...) passes through.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TAVRIN_BUILD_DIR:-}
if [ -z "$build" ]; then
  scripts/build.sh
  build=build
fi
cmake --build "$build" --target tavrin FrameCopy FrameCounter FirstLine QtFirstPixel QtFirstPixelWidgets TickFloor >/dev/null
parts=${E2E_PARTS:-x11 wayland sigterm}
if [[ " $parts " == *" x11 "* ]]; then
  bench/e2e/measure.sh "$build/tavrin/tavrin" "$build/bench/e2e/FrameCopy" \
    "$build/bench/e2e/libFrameCounter.so" "$build/bench/e2e/FirstLine" \
    "$build/bench/e2e/QtFirstPixel" "$build/bench/e2e/QtFirstPixelWidgets" "$build/bench/e2e/TickFloor"
fi
if [[ " $parts " == *" wayland "* ]]; then
  echo
  echo "Wayland (headless sway 1920x1080, pixman):"
  TAVRIN_SWAY_OUTPUT=1920x1080 tests/run-sway.sh bench/e2e/measure-wayland.sh "$build/tavrin/tavrin" \
    "$build/bench/e2e/libFrameCounter.so"
fi
if [[ " $parts " == *" sigterm "* ]]; then
  echo
  bench/e2e/sigterm.sh "$build/tavrin/tavrin"
fi
