#!/usr/bin/env bash
# The Windows benchmark: tavrin.scr under wine on a private Xvfb 1920x1080x24,
# in a wine prefix made for this run, beside GdiScroller (bench/win32), a
# minimal GDI program that scrolls a full screen of the same text a pixel a
# 10 ms tick. Both draw white 12-point Tahoma on black; tavrin.scr runs with
# Interval 10 and smooth scrolling. For ROUNDS rounds, the two taking turns
# (the first of a round alternates), each program runs full screen: after
# WARMUP s (the screen fills with text first, a pixel row a tick) its CPU
# time is read from /proc over MEASURE s: its wine process, the wine server,
# the X server, and apart the prefix's other wine processes (explorer.exe,
# services...). CPU per tick is that over the ticks in the window:
# GdiScroller counts its own ticks (a file it maps); tavrin's are counted
# from outside as the images its window sends the X server (XFrameCount,
# through RECORD: wine sends a window's changes as one image when the
# program next waits for a message, one a tick here), which GdiScroller's
# own count checks ("X/self"). Peak RSS is the wine process's VmHWM. First
# pixel: FIRSTPIXEL_RUNS starts of each a round, the two taking turns, each
# timed by FirstChange from exec to the first change of a 32x32 area at the
# screen's centre (white root, black window), polled every 0.5 ms: about
# 1 ms of resolution; the round's figure is the median. The wine server is
# kept running between the starts, so each is a warm start. Every figure is
# given as min/median/max over the rounds, and as tavrin.scr over GdiScroller
# with the two runs of one round paired. EARLIER names another tavrin.scr
# (a build of an earlier commit, say) measured in the same rounds as a third
# program, "earlier", with the same settings; tavrin.scr is then also given
# over it, round by round.
#
# environment: ROUNDS (default 3), WARMUP (s, default 16), MEASURE (s,
#              default 20), FIRSTPIXEL_RUNS (default 5), TAVRIN_BUILD_DIR
#              (an existing Linux build for the probes; default: build it),
#              EARLIER (another tavrin.scr; default none)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# shellcheck source=bench/common/proc.sh
source bench/common/proc.sh
# shellcheck source=bench/common/text.sh
source bench/common/text.sh

build=${TAVRIN_BUILD_DIR:-}
if [ -z "$build" ]; then
  scripts/build.sh >/dev/null
  build=build
fi
cmake --build "$build" --target FirstChange XFrameCount >/dev/null
scripts/build-windows.sh >/dev/null
cmake --build build-win --target GdiScroller >/dev/null
firstchange=$(readlink -f "$build/bench/win32/FirstChange")
xframecount=$(readlink -f "$build/bench/win32/XFrameCount")
scr_size=$(stat -c %s build-win/tavrin.scr)
gdi_size=$(stat -c %s build-win/GdiScroller.exe)
earlier=${EARLIER:-}
if [ -n "$earlier" ]; then
  [ -f "$earlier" ] || { echo "bench-windows: EARLIER $earlier is no file" >&2; exit 1; }
  earlier=$(readlink -f "$earlier")
fi

rounds=${ROUNDS:-3}
warmup=${WARMUP:-16}
measure=${MEASURE:-20}
firstpixel_runs=${FIRSTPIXEL_RUNS:-5}
hz=$(getconf CLK_TCK)

begin_run
counter_pid=""
finish() {
  stop_processes "$saver_pid" "$counter_pid"
  saver_pid=""
  wineserver -k >/dev/null 2>&1 || true
  end_run
}
trap finish EXIT
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

launch_xvfb "$work/display" Xvfb -screen 0 1920x1080x24 -nolisten tcp -noreset -wr ||
  { echo "bench-windows: Xvfb did not start" >&2; exit 1; }
xvfb_pid=$launched_pid
export DISPLAY=$launched_display
# The saver does not start with the pointer in the top row or left column.
xdotool mousemove 200 200

timeout 300 wineboot -i >/dev/null 2>&1
timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
timeout 60 wineserver -w
wineserver -p

mkdir -p "$work/saver" "$work/gdi" "$work/earlier"
cp build-win/tavrin.scr "$work/saver/"
cp build-win/GdiScroller.exe "$work/gdi/"
typed_text >"$work/saver/tavrin.T"
cp "$work/saver/tavrin.T" "$work/gdi/text.T"
printf '[Source]\r\nType=1\r\n[Font]\r\nName=Tahoma\r\nSize=12\r\nColor=16777215\r\nBold=0\r\n[Etc]\r\nInterval=10\r\nSmooth=1\r\nTab=8\r\nStep=0\r\nBackColor=0\r\n[Sound]\r\nSW=0\r\n' \
  >"$work/saver/tavrin.ini"
: >"$work/saver/tavrin.F"
: >"$work/saver/tavrin.S"
if [ -n "$earlier" ]; then
  cp "$earlier" "$work/earlier/tavrin.scr"
  cp "$work/saver/tavrin.T" "$work/saver/tavrin.ini" "$work/saver/tavrin.F" "$work/saver/tavrin.S" "$work/earlier/"
  programs=(gdi tavrin earlier)
else
  programs=(gdi tavrin)
fi
gdi_args=("$(winepath -w "$work/gdi/text.T")" "$(winepath -w "$work/ticks")" Tahoma 12)

# program_command NAME: sets cmd to the command line that starts the program.
program_command() {
  case $1 in
    tavrin) cmd=(wine "$work/saver/tavrin.scr" /s) ;;
    gdi) cmd=(wine "$work/gdi/GdiScroller.exe" "${gdi_args[@]}") ;;
    earlier) cmd=(wine "$work/earlier/tavrin.scr" /s) ;;
  esac
}
start_program() { # NAME
  program_command "$1"
  "${cmd[@]}" >"$work/program.log" 2>&1 &
  saver_pid=$!
}

# The prefix's wine processes but the program and the wine server, and the
# wine server: found by the prefix in their environment.
prefix_pids() {
  local p
  for p in /proc/[0-9]*; do
    [ "${p#/proc/}" != "$saver_pid" ] || continue
    grep -qzxF "WINEPREFIX=$WINEPREFIX" "$p/environ" 2>/dev/null || continue
    if [[ $(cat "$p/comm" 2>/dev/null) == wineserver* ]]; then
      echo "server ${p#/proc/}"
    else
      echo "other ${p#/proc/}"
    fi
  done
}

# run ROUND NAME: one measured run; adds "ROUND NAME ticks frames seconds
# program server x others hwm_kb" to the results (CPU in seconds, ticks -1
# when the program keeps no count of its own).
run() {
  local round=$1 name=$2 server others
  rm -f "$work/ticks" "$work/frames"
  "$xframecount" "$work/frames" >/dev/null 2>"$work/counter.log" &
  counter_pid=$!
  for _ in $(seq 50); do counter_value "$work/frames" >/dev/null && break; sleep 0.1; done
  counter_value "$work/frames" >/dev/null ||
    { echo "bench-windows: the frame counter did not start:" >&2; cat "$work/counter.log" >&2; exit 1; }
  start_program "$name"
  sleep "$warmup"
  if ! kill -0 "$saver_pid" 2>/dev/null; then
    echo "bench-windows: $name ended during the warm-up:" >&2
    cat "$work/program.log" >&2
    exit 1
  fi
  server=$(prefix_pids | awk '$1 == "server" { printf "%s ", $2 }')
  others=$(prefix_pids | awk '$1 == "other" { printf "%s ", $2 }')
  local t0 k0 f0 p0 s0 x0 o0 t1 k1 f1 p1 s1 x1 o1 hwm
  # shellcheck disable=SC2086 # lists of pids
  {
    k0=$(counter_value "$work/ticks" || echo -1); f0=$(counter_value "$work/frames")
    p0=$(cpu_ticks "$saver_pid"); s0=$(cpu_ticks $server); x0=$(cpu_ticks "$xvfb_pid"); o0=$(cpu_ticks $others)
    t0=$(date +%s.%N)
    sleep "$measure"
    k1=$(counter_value "$work/ticks" || echo -1); f1=$(counter_value "$work/frames")
    p1=$(cpu_ticks "$saver_pid"); s1=$(cpu_ticks $server); x1=$(cpu_ticks "$xvfb_pid"); o1=$(cpu_ticks $others)
    t1=$(date +%s.%N)
  }
  hwm=$(status_kb "$saver_pid" VmHWM)
  stop_processes "$saver_pid" "$counter_pid"
  saver_pid=""
  counter_pid=""
  awk -v round="$round" -v name="$name" -v k="$((k0 < 0 ? -1 : k1 - k0))" -v f="$((f1 - f0))" -v t0="$t0" -v t1="$t1" \
      -v p="$((p1 - p0))" -v s="$((s1 - s0))" -v x="$((x1 - x0))" -v o="$((o1 - o0))" -v hz="$hz" -v hwm="$hwm" \
      'BEGIN { printf "%d %s %d %d %.3f %.3f %.3f %.3f %.3f %d\n", round, name, k, f, t1 - t0, p / hz, s / hz, x / hz, o / hz, hwm }' \
    >>"$work/results"
}

# first_pixel NAME: the time of one start to the first change on the screen, ms.
first_pixel() {
  local out
  program_command "$1"
  out=$("$firstchange" "${cmd[@]}" 2>"$work/program.log") ||
    { echo "bench-windows: $1 changed nothing on the screen:" >&2; cat "$work/program.log" >&2; exit 1; }
  echo "${out#first_change_ms }"
}

# One start of each first, so that every timed start finds wine's files in
# the page cache.
for name in "${programs[@]}"; do first_pixel "$name" >/dev/null; done

load_start=$(cut -d' ' -f1-3 /proc/loadavg)
loads=()
for ((round = 1; round <= rounds; round++)); do
  order=()
  for name in "${programs[@]}"; do
    if ((round % 2)); then order+=("$name"); else order=("$name" "${order[@]}"); fi
  done
  for name in "${order[@]}"; do
    run "$round" "$name"
    loads+=("$(cut -d' ' -f1 /proc/loadavg)")
  done
  declare -A starts=([gdi]="" [tavrin]="" [earlier]="")
  for ((i = 0; i < firstpixel_runs; i++)); do
    for name in "${order[@]}"; do
      starts[$name]+=" $(first_pixel "$name")"
      sleep 0.3
    done
  done
  for name in "${programs[@]}"; do
    # shellcheck disable=SC2086 # a list of figures
    printf '%s\n' ${starts[$name]} | awk -v head="$round start $name" "$median_awk"'{ l = l " " $1 }
      END { printf "%s %s\n", head, median(substr(l, 2)) }' >>"$work/results"
  done
done
load_end=$(cut -d' ' -f1-3 /proc/loadavg)

echo "load average on $(nproc) cores: $load_start at the start, $load_end at the end;" \
  "1-minute average after each measured run $(printf '%s\n' "${loads[@]}" | sort -g | awk 'NR == 1 { l = $1 } { m = $1 } END { printf "%s to %s", l, m }')"
echo "$rounds round(s): WARMUP $warmup s, MEASURE $measure s, FIRSTPIXEL_RUNS $firstpixel_runs"
echo "tavrin.scr $scr_size bytes ($(awk -v b="$scr_size" 'BEGIN { printf "%.0f", b / 1024 }') KiB); GdiScroller.exe $gdi_size bytes"
[ -z "$earlier" ] || echo "earlier: $earlier, $(stat -c %s "$earlier") bytes"
awk -v rounds="$rounds" -v programs="${programs[*]}" "$median_awk"'
function add(key, v) { vals[key] = (key in vals) ? vals[key] " " v : v }
# Prints program a over program b, each ratio within one round.
function ratios(a, b,    r, k) {
  k = a "/" b
  for (r = 1; r <= rounds; r++) {
    if ((r, b) in sum && sum[r, b] > 0) add(k " sum", sum[r, a] / sum[r, b])
    if ((r, b) in prog && prog[r, b] > 0) add(k " program", prog[r, a] / prog[r, b])
    if ((r, b) in rate && rate[r, b] > 0) add(k " rate", rate[r, a] / rate[r, b])
    if ((r, b) in rss && rss[r, b] > 0) add(k " rss", rss[r, a] / rss[r, b])
    if ((r, b) in first && first[r, b] > 0) add(k " first", first[r, a] / first[r, b])
  }
  printf "\n%s / %s, each ratio within one round; min/median/max\n", label[a], label[b]
  printf "%-28s %20s\n", "CPU per tick (sum)", spread(vals[k " sum"], "%.3f")
  printf "%-28s %20s\n", "CPU per tick (program)", spread(vals[k " program"], "%.3f")
  printf "%-28s %20s\n", "ticks/s", spread(vals[k " rate"], "%.3f")
  printf "%-28s %20s\n", "first pixel", spread(vals[k " first"], "%.3f")
  printf "%-28s %20s\n", "peak RSS", spread(vals[k " rss"], "%.3f")
}
$2 == "start" { add($3 " first", $4); first[$1, $3] = $4; next }
{
  round = $1; name = $2; k = $3; f = $4; t = $5; p = $6; s = $7; x = $8; o = $9; hwm = $10
  ticks = k >= 0 ? k : f
  add(name " rate", ticks / t); add(name " rss", hwm / 1024)
  if (k > 0) add(name " check", f / k)
  if (ticks > 0) {
    add(name " program", 1000 * p / ticks); add(name " server", 1000 * s / ticks)
    add(name " x", 1000 * x / ticks); add(name " sum", 1000 * (p + s + x) / ticks)
    add(name " others", 1000 * o / ticks)
    sum[round, name] = (p + s + x) / ticks; prog[round, name] = p / ticks
  }
  rate[round, name] = ticks / t; rss[round, name] = hwm
}
END {
  label["gdi"] = "GdiScroller"; label["tavrin"] = "tavrin.scr"; label["earlier"] = "earlier"
  np = split(programs, names, " ")
  printf "\nmin/median/max over %d round(s); CPU in ms per tick\n", rounds
  printf "%-12s %20s %20s %20s %20s %20s %20s %20s %18s %20s\n", "program", "ticks/s", "program", "wineserver", "Xvfb", "sum", "other wine", "RSS MB", "X/self", "first pixel ms"
  for (i = 1; i <= np; i++) {
    name = names[i]
    printf "%-12s %20s %20s %20s %20s %20s %20s %20s %18s %20s\n", label[name], spread(vals[name " rate"], "%.2f"), spread(vals[name " program"], "%.3f"), spread(vals[name " server"], "%.3f"), spread(vals[name " x"], "%.3f"), spread(vals[name " sum"], "%.3f"), spread(vals[name " others"], "%.3f"), spread(vals[name " rss"], "%.1f"), spread(vals[name " check"], "%.3f"), spread(vals[name " first"], "%.1f")
  }
  ratios("tavrin", "gdi")
  if (np > 2) { ratios("earlier", "gdi"); ratios("tavrin", "earlier") }
}' "$work/results"
