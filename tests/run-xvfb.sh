#!/usr/bin/env bash
# Runs one test program under a private Xvfb display (1920x1080x24 unless
# TAVRIN_XVFB_SCREEN says otherwise) and stops the server afterwards.
set -u
. "$(dirname "$0")/../scripts/xvfb.sh"
start_xvfb "${TAVRIN_XVFB_SCREEN:-1920x1080x24}" || exit 1
export QT_QPA_PLATFORM=xcb
"$@"
rc=$?
kill "$XVFB_PID" 2>/dev/null
wait "$XVFB_PID" 2>/dev/null
exit $rc
