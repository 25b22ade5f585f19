#!/usr/bin/env bash
# Installs what is missing, builds tavrin and runs the saver full screen on
# the current display (any key, click or movement ends it). On a machine
# without a display it runs the saver for a few seconds on a virtual one
# (Xvfb), with sample settings in a temporary folder, and saves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
exe="$PWD/build/tavrin/tavrin"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$exe" /s
fi

shot="$PWD/build/tavrin-screenshot.png"
work=$(mktemp -d)
xvfb_pid=""
saver_pid=""
cleanup() {
  [ -n "$saver_pid" ] && kill "$saver_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Sample settings: yellow 20-point text on navy, one row every 250 ms, so
# that the screenshot catches the first lines on the bottom rows.
cp "$exe" "$work/tavrin"
printf '[Source]\r\nType=1\r\n[Font]\r\nColor=65535\r\nSize=20\r\nName=IPAGothic\r\n[Etc]\r\nBackColor=8388608\r\nInterval=250\r\n' \
  >"$work/tavrin.ini"
{
  printf 'tavrin: a text screen saver\r\n'
  printf 'Every line is written on the bottom row and moves up from there.\r\n'
  printf 'このテキストは一行ずつ下の行に書かれ、上へ流れます。\r\n'
  printf 'Today is $d, the time is $t.\r\n'
  for i in $(seq 1 16); do printf 'Line %d of the sample text\r\n' "$i"; done
} >"$work/tavrin.T"

. scripts/xvfb.sh
start_xvfb 1920x1080x24 || exit 1
xvfb_pid=$XVFB_PID
export QT_QPA_PLATFORM=xcb

echo "run: no display here; running the saver on a virtual display for 4 seconds" >&2
xdotool mousemove 960 540
"$work/tavrin" /s &
saver_pid=$!
sleep 4
import -window root "$shot"
kill "$saver_pid"
wait "$saver_pid" 2>/dev/null || true
saver_pid=""
echo "run: screenshot saved to $shot"
