#!/usr/bin/env bash
# Runs one test program under a private Xvfb display (1920x1080x24 unless
# TAVRIN_XVFB_SCREEN says otherwise) and stops the server afterwards.
set -u
screen=${TAVRIN_XVFB_SCREEN:-1920x1080x24}
fdfile=$(mktemp)
exec 3>"$fdfile"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$fdfile" ] && break
  sleep 0.1
done
exec 3>&-
num=$(head -n1 "$fdfile")
rm -f "$fdfile"
if [ -z "$num" ]; then
  echo "run-xvfb: Xvfb did not start" >&2
  kill "$xvfb_pid" 2>/dev/null
  exit 1
fi
export DISPLAY=":$num"
unset QT_QPA_PLATFORM
export QT_QPA_PLATFORM=xcb
"$@"
rc=$?
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
exit $rc
