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
# timer advance. Run through tests/run-sway.sh (SWAYSOCK set), the saver runs
# on that headless sway through its native Wayland front end instead.
#
# usage: soak.sh TAVRIN_EXE [MINUTES] FRAMECOUNTER_SO     (MINUTES default 30)
# environment: SAMPLE (s, default 10), SCREEN (default 800x600x24),
#              SOUND (1: play the sound list, the default; 0: silent),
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
sound=${SOUND:-1}
wayland=$([ -n "${SWAYSOCK:-}" ] && echo 1 || echo 0)
read -r -a runas <<<"${TAVRIN_RUN_AS:-}"
here=$(cd "$(dirname "$0")" && pwd)
media="$here/../../tests/data/media"
hz=$(getconf CLK_TCK)

begin_run
log=${SOAK_LOG:-$(mktemp /tmp/tavrin-soak.XXXXXX)}

# The saver's folder: a copy of the executable, its settings and lists.
mkdir -p "$work/saver" "$work/texts"
cp "$tavrin_exe" "$work/saver/tavrin"
# The sound module is looked for next to the executable: without it the
# music stays off.
sound_module=$(dirname "$tavrin_exe")/tavrin-sound.so
if [ "$sound" = 1 ]; then
  [ -f "$sound_module" ] || { echo "soak: no sound module at $sound_module" >&2; exit 1; }
  cp "$sound_module" "$work/saver/"
fi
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
printf '[Source]\r\nType=0\r\n[Etc]\r\nInterval=1\r\nSmooth=1\r\nTab=8\r\nStep=0\r\n[Sound]\r\nSW=%s\r\n' \
  "$sound" >"$work/saver/tavrin.ini"

export LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_FONTDIR=/usr/share/fonts
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
if [ "$wayland" = 1 ]; then
  # The compositor's user runs the saver and writes its tick count.
  [ ${#runas[@]} -gt 0 ] && chown -R "$(sed -n 's/.*--reuid=\([0-9]*\).*/\1/p' <<<"$TAVRIN_RUN_AS")" "$work"
  export TAVRIN_FRONTEND=wayland
  screen="sway ${TAVRIN_SWAY_OUTPUT:-1280x720}"
else
  launch_xvfb "$work/display" nice -n 10 Xvfb -screen 0 "$screen" -nolisten tcp -noreset ||
    { echo "soak: Xvfb did not start" >&2; exit 1; }
  xvfb_pid=$launched_pid
  export DISPLAY=$launched_display QT_QPA_PLATFORM=xcb
  # The saver does not start with the pointer in the top row or left column.
  xdotool mousemove 200 200
fi

# The display timer runs at Interval 1: the counter counts its restarts.
# (The prefix that runs it as the compositor's user execs it: the same process.)
"${runas[@]}" env FRAME_COUNT_FILE="$work/ticks" FRAME_TIMER_INTERVAL=1 LD_PRELOAD="$framecounter" \
  nice -n 10 "$work/saver/tavrin" /s >"$work/saver.log" 2>&1 &
saver_pid=$!
sleep 3

# The tick count, read from the counter's shared file.
ticks() {
  counter_value "$work/ticks"
}

# "seconds rss_kb open_files cpu_ticks saver_ticks anon_kb file_kb": the
# resident memory in all, then its anonymous part (the heap, the threads'
# arenas and stacks) and its file-backed part (libraries, fonts, mapped files).
take_sample() {
  local rss fds cpu n anon file
  rss=$(status_kb "$saver_pid" VmRSS)
  anon=$(status_kb "$saver_pid" RssAnon)
  file=$(status_kb "$saver_pid" RssFile)
  fds=$(find "/proc/$saver_pid/fd" -mindepth 1 -maxdepth 1 | wc -l)
  cpu=$(cpu_ticks "$saver_pid")
  n=$(ticks) || return 1
  echo "$1 $rss $fds $cpu $n $anon $file"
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

# A sound list the saver could not play would make this a silent run.
if [ "$sound" = 1 ] && grep -q "cannot play" "$work/saver.log"; then
  echo "soak: the music did not play:" >&2
  cat "$work/saver.log" >&2
  exit 1
fi
echo "soak: $minutes min, a sample every $sample s, screen $screen, sound $sound (samples in $log)"
awk -v hz="$hz" '
  { t[NR] = $1; rss[NR] = $2; fds[NR] = $3; cpu[NR] = $4; n[NR] = $5; anon[NR] = $6; file[NR] = $7 }
  # The highest sample of column `c` after `from` s up to `to` s. With music
  # the memory swings by the heap of one song: it is in use while a song
  # plays and, between songs, handed back or not as the heap allows. The
  # highest sample of a minute is the level with a song loaded.
  function highest(c, from, to,   i, v, h) {
    h = -1
    for (i = 1; i <= NR; i++)
      if (t[i] > from && t[i] <= to) {
        v = c == "rss" ? rss[i] : c == "anon" ? anon[i] : file[i]
        if (v > h) h = v
      }
    return h
  }
  END {
    # The reference is the first sample at or after one minute.
    for (r = 1; r <= NR && t[r] < 60; r++) {}
    if (r >= NR || t[NR] < 120) { print "soak: too short to compare with the first minute"; exit 1 }
    # CPU per tick over the first minute after the reference and the last minute.
    for (a = r; a < NR && t[a] - t[r] < 60; a++) {}
    for (b = NR; b > r && t[NR] - t[b] < 60; b--) {}
    first = (cpu[a] - cpu[r]) / hz / (n[a] - n[r])
    last = (cpu[NR] - cpu[b]) / hz / (n[NR] - n[b])
    minfd = fds[r]; maxfd = fds[r]
    for (i = r; i <= NR; i++) {
      if (fds[i] < minfd) minfd = fds[i]
      if (fds[i] > maxfd) maxfd = fds[i]
    }
    printf "run                      %d s, %d ticks (%.1f a second after the first minute)\n", t[NR], n[NR], (n[NR] - n[r]) / (t[NR] - t[r])
    # Memory: the highest samples of the second minute and of the last one.
    # Minutes from the middle of the second minute to that of the last.
    span = (t[NR] - 120) / 60
    split("rss anon file", cols, " ")
    split("RSS kB (minute highest)|  anonymous|  file-backed", names, "|")
    for (c = 1; c <= 3; c++) {
      m2 = highest(cols[c], 60, 120); ml = highest(cols[c], t[NR] - 60, t[NR])
      printf "%-24s %d in minute 2, %d in the last: growth %+d kB (%.4fx), %+.1f kB a minute\n", names[c], m2, ml, ml - m2, ml / m2, (span > 0 ? (ml - m2) / span : 0)
    }
    line = "  RSS at minute"
    split("1 2 5 10 20 30 60", marks, " ")
    for (m = 1; m in marks && t[NR] >= 60 * marks[m]; m++)
      line = line sprintf("  %d: %d", marks[m], highest("rss", 60 * (marks[m] - 1), 60 * marks[m]))
    print line
    printf "open files               %d at %d s, %d at the end (%d to %d between; a sound file is open while it plays): growth %+d\n", fds[r], t[r], fds[NR], minfd, maxfd, fds[NR] - fds[r]
    printf "CPU ms per 1000 ticks    %.2f in the second minute, %.2f in the last: %.3fx\n", 1e6 * first, 1e6 * last, last / first
  }' "$log"
