#!/usr/bin/env bash
# Soak run of the saver: the real tavrin full screen on a private Xvfb at
# Interval 1 in smooth mode, reading a looping file list of a few text files
# and playing a looping sound list (a WAVE and a MIDI file, into SDL's disk
# audio driver writing to /dev/null) for a given number of minutes. Every
# SAMPLE seconds it records the resident memory, the open files, the CPU time
# and the saver's tick count; at the end it prints the growth of each after
# the first minute (start-up, font and audio caches, is not counted). The
# ticks are counted from outside by the end-to-end benchmark's counter
# (bench/e2e/FrameCounter.cpp, preloaded), which restarts of the display
# timer advance.
#
# usage: soak.sh TAVRIN_EXE [MINUTES] FRAMECOUNTER_SO     (MINUTES default 30)
# environment: SAMPLE (s, default 10), SCREEN (default 800x600x24),
#              SOAK_LOG (file for the samples; default: a new file in /tmp)
# The saver and its X server run at a lower priority (nice 10): the figures
# are CPU time per tick, which that does not change, and a half-hour run then
# leaves a shared machine usable.
set -euo pipefail
# shellcheck source=bench/common/proc.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common/proc.sh"

tavrin_exe=$(readlink -f "$1")
minutes=${2:-30}
framecounter=$(readlink -f "${3:?usage: soak.sh TAVRIN_EXE [MINUTES] FRAMECOUNTER_SO}")
sample=${SAMPLE:-10}
screen=${SCREEN:-800x600x24}
here=$(cd "$(dirname "$0")" && pwd)
media="$here/../../tests/data/media"
hz=$(getconf CLK_TCK)

begin_run
log=${SOAK_LOG:-$(mktemp /tmp/tavrin-soak.XXXXXX)}

# The saver's folder: a copy of the executable, its settings and lists.
mkdir -p "$work/saver" "$work/texts"
cp "$tavrin_exe" "$work/saver/tavrin"
for n in 1 2 3; do
  awk -v n="$n" 'BEGIN {
    srand(n)
    split("soak test of the saver with words that wrap and tabs that move across the lines", w, " ")
    for (i = 1; i <= 40 * n; i++) {
      line = sprintf("file %d line %03d", n, i)
      k = 3 + int(rand() * 12)
      for (j = 0; j < k; j++) line = line (rand() < 0.1 ? "\t" : " ") w[1 + int(rand() * 16)]
      printf "%s\r\n", line
    }
  }' >"$work/texts/text$n.txt"
  printf '%s\r\n' "$work/texts/text$n.txt" >>"$work/saver/tavrin.F"
done
cp "$media/quiet.wav" "$media/note.mid" "$work/texts/"
printf '%s\r\n%s\r\n' "$work/texts/quiet.wav" "$work/texts/note.mid" >"$work/saver/tavrin.S"
printf '[Source]\r\nType=0\r\n[Etc]\r\nInterval=1\r\nSmooth=1\r\nTab=8\r\nStep=0\r\n[Sound]\r\nSW=1\r\n' \
  >"$work/saver/tavrin.ini"

launch_xvfb "$work/display" nice -n 10 Xvfb -screen 0 "$screen" -nolisten tcp -noreset ||
  { echo "soak: Xvfb did not start" >&2; exit 1; }
xvfb_pid=$launched_pid
export DISPLAY=$launched_display
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_FONTDIR=/usr/share/fonts
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
# The saver does not start with the pointer in the top row or left column.
xdotool mousemove 200 200

# The display timer runs at Interval 1: the counter counts its restarts.
FRAME_COUNT_FILE="$work/ticks" FRAME_TIMER_INTERVAL=1 LD_PRELOAD="$framecounter" \
  nice -n 10 "$work/saver/tavrin" /s >"$work/saver.log" 2>&1 &
saver_pid=$!
sleep 3

# The tick count, read from the counter's shared file.
ticks() {
  counter_value "$work/ticks"
}

# "seconds rss_kb open_files cpu_ticks saver_ticks"
take_sample() {
  local rss fds cpu n
  rss=$(status_kb "$saver_pid" VmRSS)
  fds=$(find "/proc/$saver_pid/fd" -mindepth 1 -maxdepth 1 | wc -l)
  cpu=$(cpu_ticks "$saver_pid")
  n=$(ticks) || return 1
  echo "$1 $rss $fds $cpu $n"
}

: >"$log"
start=$(date +%s)
end=$((start + minutes * 60))
while :; do
  now=$(date +%s)
  if ! kill -0 "$saver_pid" 2>/dev/null; then
    echo "soak: the saver ended after $((now - start)) s:" >&2
    cat "$work/saver.log" >&2
    exit 1
  fi
  take_sample $((now - start)) >>"$log" || { echo "soak: no sample at $((now - start)) s" >&2; exit 1; }
  [ "$now" -ge "$end" ] && break
  sleep "$sample"
done

echo "soak: $minutes min, a sample every $sample s, screen $screen (samples in $log)"
awk -v hz="$hz" '
  { t[NR] = $1; rss[NR] = $2; fds[NR] = $3; cpu[NR] = $4; n[NR] = $5 }
  END {
    # The reference is the first sample at or after one minute.
    for (r = 1; r <= NR && t[r] < 60; r++) {}
    if (r >= NR) { print "soak: too short to compare with the first minute"; exit 1 }
    # CPU per tick over the first minute after the reference and the last minute.
    for (a = r; a < NR && t[a] - t[r] < 60; a++) {}
    for (b = NR; b > r && t[NR] - t[b] < 60; b--) {}
    first = (cpu[a] - cpu[r]) / hz / (n[a] - n[r])
    last = (cpu[NR] - cpu[b]) / hz / (n[NR] - n[b])
    maxrss = 0; minfd = fds[r]; maxfd = fds[r]
    for (i = r; i <= NR; i++) {
      if (rss[i] > maxrss) maxrss = rss[i]
      if (fds[i] < minfd) minfd = fds[i]
      if (fds[i] > maxfd) maxfd = fds[i]
    }
    printf "run                      %d s, %d ticks (%.1f a second after the first minute)\n", t[NR], n[NR], (n[NR] - n[r]) / (t[NR] - t[r])
    printf "RSS kB                   %d at %d s, %d at the end, highest %d: growth %+d kB (%.3fx)\n", rss[r], t[r], rss[NR], maxrss, rss[NR] - rss[r], rss[NR] / rss[r]
    printf "open files               %d at %d s, %d at the end (%d to %d between; a sound file is open while it plays): growth %+d\n", fds[r], t[r], fds[NR], minfd, maxfd, fds[NR] - fds[r]
    printf "CPU ms per 1000 ticks    %.2f in the second minute, %.2f in the last: %.3fx\n", 1e6 * first, 1e6 * last, last / first
  }' "$log"
