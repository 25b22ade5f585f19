#!/usr/bin/env bash
# End-to-end cost of the saver: runs the real tavrin full screen on a private
# Xvfb 1920x1080x24 with a few hundred lines of typed text and reads from
# /proc what it and the X server spend per display tick, in smooth mode at
# Interval 10, in step mode at Interval 10, and idle in smooth mode at
# Interval 10000. The baseline, measured in the same run, is one memcpy of a
# 1920x1080x4 frame (FrameCopy); every CPU figure is also given as a ratio
# to it.
#
# usage: measure.sh TAVRIN_EXE FRAMECOPY_EXE
# environment: WARMUP (s, default 3), MEASURE (s, default 20), IDLE_WARMUP
#              (s, default 12: past the first tick), IDLE_MEASURE (s, default 30), SCENARIOS (default "smooth step idle")
set -euo pipefail

tavrin_exe=$(readlink -f "$1")
framecopy=$(readlink -f "$2")
warmup=${WARMUP:-3}
measure=${MEASURE:-20}
idle_measure=${IDLE_MEASURE:-30}
idle_warmup=${IDLE_WARMUP:-12}
scenarios=${SCENARIOS:-"smooth step idle"}
hz=$(getconf CLK_TCK)

work=$(mktemp -d)
xvfb_pid=""
saver_pid=""
cleanup() {
  [ -n "$saver_pid" ] && kill "$saver_pid" 2>/dev/null && wait "$saver_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Process CPU time (user + system, all threads) in clock ticks.
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat")
  stat=${stat##*) }
  awk '{print $12 + $13}' <<<"$stat"
}

# The saver's own tick count, asked for with SIGUSR1.
saver_ticks() {
  rm -f "$work/ticks"
  kill -USR1 "$saver_pid"
  for _ in $(seq 200); do
    [ -s "$work/ticks" ] && { cat "$work/ticks"; return; }
    sleep 0.01
  done
  echo "bench-e2e: the saver did not report its ticks" >&2
  exit 1
}

baseline_ns() {
  "$framecopy" | awk '/frame_memcpy_ns/ {print $2}'
}

# The saver's folder: a copy of the executable with its settings beside it.
mkdir -p "$work/saver"
cp "$tavrin_exe" "$work/saver/tavrin"
awk 'BEGIN {
  srand(7)
  split("the quick brown fox jumps over a lazy dog while seven amber lanterns glow above quiet harbour streets", w, " ")
  for (i = 1; i <= 300; i++) {
    line = sprintf("%03d", i)
    n = 4 + int(rand() * 14)
    for (j = 0; j < n; j++) line = line (rand() < 0.1 ? "\t" : " ") w[1 + int(rand() * 18)]
    printf "%s\r\n", line
  }
}' >"$work/saver/tavrin.T"

write_ini() { # interval smooth
  printf '[Source]\r\nType=1\r\n[Etc]\r\nInterval=%s\r\nSmooth=%s\r\nTab=8\r\nStep=0\r\n[Sound]\r\nSW=0\r\n' \
    "$1" "$2" >"$work/saver/tavrin.ini"
}

fdfile="$work/display"
exec 3>"$fdfile"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$fdfile" ] && break
  sleep 0.1
done
exec 3>&-
[ -s "$fdfile" ] || { echo "bench-e2e: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$fdfile")"
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_FONTDIR=/usr/share/fonts
# The saver does not start with the pointer in the top row or left column.
xdotool mousemove 200 200

# run NAME INTERVAL SMOOTH SECONDS WARMUP: prints one result line
# "name asked ticks seconds saver_cpu xvfb_cpu hwm_kb base_ns".
run() {
  local name=$1 interval=$2 smooth=$3 seconds=$4 warm=$5
  write_ini "$interval" "$smooth"
  local base1 base2
  base1=$(baseline_ns)
  TAVRIN_TICK_FILE="$work/ticks" "$work/saver/tavrin" /s >"$work/saver.log" 2>&1 &
  saver_pid=$!
  sleep "$warm"
  if ! kill -0 "$saver_pid" 2>/dev/null; then
    echo "bench-e2e: the saver ended during the warm-up:" >&2
    cat "$work/saver.log" >&2
    exit 1
  fi
  local t0 n0 s0 x0 t1 n1 s1 x1 hwm
  n0=$(saver_ticks); s0=$(cpu_ticks "$saver_pid"); x0=$(cpu_ticks "$xvfb_pid"); t0=$(date +%s.%N)
  sleep "$seconds"
  n1=$(saver_ticks); s1=$(cpu_ticks "$saver_pid"); x1=$(cpu_ticks "$xvfb_pid"); t1=$(date +%s.%N)
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$saver_pid/status")
  kill "$saver_pid"
  wait "$saver_pid" 2>/dev/null || true
  saver_pid=""
  base2=$(baseline_ns)
  awk -v name="$name" -v iv="$interval" -v n="$((n1 - n0))" -v t0="$t0" -v t1="$t1" \
      -v s="$((s1 - s0))" -v x="$((x1 - x0))" -v hz="$hz" -v hwm="$hwm" -v b1="$base1" -v b2="$base2" \
      'BEGIN { printf "%s %g %d %.3f %.3f %.3f %d %.0f\n", name, 1000 / iv, n, t1 - t0, s / hz, x / hz, hwm, (b1 + b2) / 2 }'
}

results=()
for s in $scenarios; do
  case $s in
    smooth) results+=("$(run smooth 10 1 "$measure" "$warmup")") ;;
    step) results+=("$(run step 10 0 "$measure" "$warmup")") ;;
    idle) results+=("$(run idle 10000 1 "$idle_measure" "$idle_warmup")") ;;
    *) echo "bench-e2e: unknown scenario $s" >&2; exit 2 ;;
  esac
done

echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
printf '%s\n' "${results[@]}" | awk '
{
  name = $1; asked = $2; n = $3; t = $4; s = $5; x = $6; hwm = $7; base = $8 * 1e-9
  printf "\n== %s (memcpy of a 1920x1080x4 frame: %.0f us)\n", name, base * 1e6
  printf "ticks per second        %8.2f of %g asked (%.1f%%)\n", n / t, asked, 100 * n / t / asked
  if (n > 0 && name != "idle") {
    printf "CPU s per 1000 ticks    saver %.3f  X server %.3f  sum %.3f\n", 1000 * s / n, 1000 * x / n, 1000 * (s + x) / n
    printf "per tick / frame memcpy saver %.2fx  X server %.2fx  sum %.2fx\n", s / n / base, x / n / base, (s + x) / n / base
    pertick[name] = (s + x) / n
  }
  printf "CPU %% of one core       saver %.2f%%  X server %.2f%%  sum %.2f%%\n", 100 * s / t, 100 * x / t, 100 * (s + x) / t
  if (name == "idle")
    printf "CPU s per second / frame memcpy  sum %.2fx\n", (s + x) / t / base
  printf "peak RSS of the saver   %.1f MB\n", hwm / 1024
}
END {
  if (("smooth" in pertick) && ("step" in pertick))
    printf "\nstep tick / smooth tick %.2fx\n", pertick["step"] / pertick["smooth"]
}'
