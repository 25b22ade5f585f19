#!/usr/bin/env bash
# Runs one test program under a private Xvfb display (TAVRIN_XVFB_SCREEN,
# default 1920x1080x24) and stops
# the server afterwards. Asked only for the list of its tests
# (--gtest_list_tests), the program runs without a display.
set -u
for arg in "$@"; do
    if [ "$arg" = "--gtest_list_tests" ]; then
        exec "$@"
    fi
done
. "$(dirname "$0")/../scripts/xvfb.sh"
start_xvfb "${TAVRIN_XVFB_SCREEN:-1920x1080x24}" || exit 1
export QT_QPA_PLATFORM=xcb
"$@"
rc=$?
kill "$XVFB_PID" 2>/dev/null
wait "$XVFB_PID" 2>/dev/null
exit $rc
