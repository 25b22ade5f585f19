#!/usr/bin/env bash
# Makes the README's pictures from the real program on a virtual display
# (Xvfb): the saver in step and in smooth mode with Japanese and Latin text,
# and the settings dialog with its sound list open. Writes them as PNG files
# into docs/screenshots/ and fails when it cannot make one of them.
#   scripts/screenshots.sh [EXE]   the tavrin to show (default build/tavrin/tavrin)
# The saver stops itself after a given number of display ticks (the tick
# counter of the end-to-end benchmark, FRAME_COUNTER, default
# build/bench/e2e/libFrameCounter.so, loaded into it), so the pictures show
# the same lines from run to run and an unchanged build makes the same files.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=$(realpath "${1:-build/tavrin/tavrin}")
out="$PWD/docs/screenshots"
[ -x "$exe" ] || { echo "screenshots: no executable $exe (scripts/build.sh makes it)" >&2; exit 1; }
counter=$(realpath "${FRAME_COUNTER:-build/bench/e2e/libFrameCounter.so}")
[ -f "$counter" ] || { echo "screenshots: no tick counter $counter (scripts/build.sh makes it)" >&2; exit 1; }
mkdir -p "$out"

work=$(mktemp -d)
xvfb_pid=""
pid=""
cleanup() {
  if [ -n "$pid" ]; then
    kill -CONT "$pid" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

. scripts/xvfb.sh
start_xvfb 960x540x24 || exit 1
xvfb_pid=$XVFB_PID
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_FONTDIR=/usr/share/fonts
export XDG_RUNTIME_DIR="$work" SDL_AUDIODRIVER=dummy

# A PNG without the time it was made, so that an unchanged picture keeps its bytes.
png() { convert "$1" -strip -define png:exclude-chunk=date,time "$2"; }

# settings FOLDER SMOOTH INTERVAL: yellow 20-point IPA Gothic on navy, the typed text
# below (UTF-8 with its mark), a copy of tavrin and its modules beside them.
settings() {
  mkdir -p "$1"
  cp "$exe" "$1/tavrin"
  # The dialog and the sound are modules beside the executable.
  for module in tavrin-dialog.so tavrin-sound.so; do
    [ -f "$(dirname "$exe")/$module" ] && cp "$(dirname "$exe")/$module" "$1/"
  done
  printf '[Sound]\r\nSW=0\r\n[Source]\r\nType=1\r\n[Font]\r\nColor=65535\r\nSize=20\r\nName=IPAGothic\r\nBold=0\r\n[Etc]\r\nTab=8\r\nStep=2\r\nInterval=%s\r\nBackColor=8388608\r\nSmooth=%s\r\n' \
    "$3" "$2" >"$1/tavrin.ini"
  {
    printf '\xef\xbb\xbf'
    printf 'tavrin: a text screen saver\r\n'
    printf 'Every line is written on the bottom row and moves up from there.\r\n'
    printf 'いろはにほへと　ちりぬるを\r\n'
    printf 'このテキストは一行ずつ一番下の行に書かれ、上へ流れていきます。\r\n'
    printf 'The text comes from the dialog or from a list of text files.\r\n'
    printf '吾輩は猫である。名前はまだ無い。\r\n'
    printf 'Tabs\tline up\tin columns.\r\n'
    printf 'わかよたれそ　つねならむ\r\n'
  } >"$1/tavrin.T"
}

# window PID NAME --name|--class: the id of a visible window of that name or
# class, once it is there (at most 10 seconds); fails when PID ends first.
window() {
  local id=""
  for _ in $(seq 100); do
    kill -0 "$1" 2>/dev/null || break
    id=$(xdotool search --onlyvisible "$3" "$2" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "screenshots: no window $2 appeared" >&2
  return 1
}

# stopped PID: waits up to 60 seconds for PID to be stopped by a signal;
# fails when it ends or goes on running.
stopped() {
  local state
  for _ in $(seq 600); do
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || break
    [ "$state" = T ] && return 0
    [ "$state" = Z ] && break
    sleep 0.1
  done
  return 1
}

# saver NAME SMOOTH INTERVAL TICKS: runs the saver full screen until it has
# made TICKS display ticks and saves the screen as NAME.png.
saver() {
  local dir="$work/$1"
  settings "$dir" "$2" "$3"
  xdotool mousemove 480 270
  # The count starts at one with the timer's first start.
  FRAME_COUNT_FILE="$work/$1.frames" FRAME_TIMER_INTERVAL="$3" FRAME_STOP_AT=$(($4 + 1)) \
    LD_PRELOAD="$counter" "$dir/tavrin" /s &
  pid=$!
  window "$pid" 'tavrin' --class >/dev/null || return 1
  stopped "$pid" || { echo "screenshots: the saver did not stop after $4 ticks" >&2; return 1; }
  # What the saver sent before it stopped reaches the screen first.
  sleep 0.5
  import -silent -window root "$work/$1.xwd.png"
  kill -CONT "$pid"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
  png "$work/$1.xwd.png" "$out/$1.png"
}

# The dialog with its sound list open (the sound box ticked).
dialog() {
  local dir="$work/dialog" id=""
  settings "$dir" 0 1000
  printf '/home/user/音楽/夜想曲.mid\r\n/home/user/音楽/rain.wav\r\n' >"$dir/tavrin.S"
  sed -i 's/SW=0/SW=1/' "$dir/tavrin.ini"
  "$dir/tavrin" /c &
  pid=$!
  id=$(window "$pid" '設定画面' --name) || return 1
  sleep 1 # the first paint
  import -silent -window "$id" "$work/dialog.xwd.png"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
  png "$work/dialog.xwd.png" "$out/dialog.png"
}

saver saver-step 0 100 16
saver saver-smooth 1 20 220
dialog
ls "$out"/saver-step.png "$out"/saver-smooth.png "$out"/dialog.png
