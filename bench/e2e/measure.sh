#!/usr/bin/env bash
# End-to-end cost of the saver: runs the real tavrin full screen on a private
# Xvfb 1920x1080x24 and reads from /proc what it and the X server spend per
# display tick: with a few hundred lines of typed text in smooth mode and in
# step mode at Interval 10, with the clock alone (no text), with the text at
# Size 36, and idle in smooth mode at Interval 10000. Two baselines are
# measured in the same run: one memcpy of a 1920x1080x4 frame (FrameCopy),
# and memscroller, a full-screen scroller of XScreenSaver's extra hacks, run
# with -delay 10000 on the same Xvfb. FrameCounter (LD_PRELOAD) counts the
# frames of both from outside: memscroller's pauses, and tavrin's display
# ticks (the restarts of its display timer). Every CPU figure per frame is
# given as a ratio to both baselines.
#
# The same on a 3840x2160 screen (a second Xvfb) are the scenarios ending in
# "-4k", memscroller-4k their baseline. "firstline" measures start-up: the
# time from exec to the first line on the screen (step mode, Interval 10),
# polled from outside by FirstLine on a third Xvfb with a black root, each
# figure the median of FIRSTLINE_RUNS starts, with memscroller's time to its
# first frame there as the baseline. Given the floor programs (QtFirstPixel,
# QtFirstPixelWidgets), it times them too: a bare Qt window painted at its
# first expose, with Qt Gui alone and with Qt Widgets, started with the
# environment a saver run gives Qt (no GLib loop, no input method, no
# session bus).
#
# Smooth mode fills the screen a pixel row a tick, so its scenarios first
# wait for the screen to fill (its height in ticks) and then WARMUP more:
# every scenario is measured with the screen as full as it stays, and step
# and smooth are compared on the same amount of text. FILL=0 leaves that
# out (the figures of earlier stops were taken so, at 3 s).
#
# The scenarios "floor" and "floor-4k" run TickFloor, the floor under any
# tick: a program that does nothing but wake every 10 ms and send one
# one-pixel copy. The clock scenarios are also given as a ratio to it.
#
# usage: measure.sh TAVRIN_EXE FRAMECOPY_EXE FRAMECOUNTER_SO [FIRSTLINE_EXE
#        [QT_FLOOR QT_FLOOR_WIDGETS [TICK_FLOOR]]]
# environment: WARMUP (s, default 3), FILL (default 1), MEASURE (s, default
#              20), IDLE_WARMUP
#              (s, default 12: past the first tick), IDLE_MEASURE (s, default
#              30), SCENARIOS (default "memscroller floor smooth step clock
#              size36 idle memscroller-4k floor-4k smooth-4k step-4k clock-4k
#              firstline"),
#              ROUNDS (default 1: the scenarios are run this many
#              times in turn and each figure is the median of the rounds';
#              a second table gives min/median/max over the rounds),
#              EARLIER (another tavrin executable, an earlier build: its
#              text scenarios are run too, named with a trailing "@earlier",
#              and a third table gives each of the current build's figures
#              over the earlier one's, a ratio taken within each round),
#              FIRSTLINE_RUNS (default 7)
set -euo pipefail
# shellcheck source=bench/common/proc.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common/proc.sh"
# shellcheck source=bench/common/text.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common/text.sh"

tavrin_exe=$(readlink -f "$1")
framecopy=$(readlink -f "$2")
framecounter=${3:+$(readlink -f "$3")}
firstline=${4:+$(readlink -f "$4")}
qt_floor=${5:+$(readlink -f "$5")}
qt_floor_widgets=${6:+$(readlink -f "$6")}
tick_floor=${7:+$(readlink -f "$7")}
firstline_runs=${FIRSTLINE_RUNS:-7}
earlier=${EARLIER:+$(readlink -f "$EARLIER")}
rounds=${ROUNDS:-1}
memscroller=/usr/libexec/xscreensaver/memscroller
warmup=${WARMUP:-3}
fill=${FILL:-1}
measure=${MEASURE:-20}
idle_measure=${IDLE_MEASURE:-30}
idle_warmup=${IDLE_WARMUP:-12}
scenarios=${SCENARIOS:-"memscroller floor smooth step clock size36 idle memscroller-4k floor-4k smooth-4k step-4k clock-4k firstline"}
hz=$(getconf CLK_TCK)

begin_run

baseline_ns() {
  "$framecopy" | awk '/frame_memcpy_ns/ {print $2}'
}

# The saver's folders: a copy of each executable with its settings beside it.
mkdir -p "$work/saver"
cp "$tavrin_exe" "$work/saver/tavrin"
# The sound module travels with the executable, when the build has one.
sound_module=$(dirname "$tavrin_exe")/tavrin-sound.so
[ ! -f "$sound_module" ] || cp "$sound_module" "$work/saver/"
if [ -n "$earlier" ]; then
  mkdir -p "$work/earlier"
  cp "$earlier" "$work/earlier/tavrin"
  [ ! -f "$(dirname "$earlier")/tavrin-sound.so" ] || cp "$(dirname "$earlier")/tavrin-sound.so" "$work/earlier/"
fi
typed_text >"$work/text.T"

write_settings() { # folder interval smooth text|clock size
  if [ "$4" = clock ]; then : >"$1/tavrin.T"; else cp "$work/text.T" "$1/tavrin.T"; fi
  {
    printf '[Source]\r\nType=1\r\n[Etc]\r\nInterval=%s\r\nSmooth=%s\r\nTab=8\r\nStep=0\r\n[Sound]\r\nSW=0\r\n' "$2" "$3"
    [ -n "$5" ] && printf '[Font]\r\nSize=%s\r\n' "$5"
  } >"$1/tavrin.ini"
}

launch_xvfb "$work/display" Xvfb -screen 0 1920x1080x24 -nolisten tcp -noreset ||
  { echo "bench-e2e: Xvfb did not start" >&2; exit 1; }
xvfb_pid=$launched_pid
export DISPLAY=$launched_display
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_FONTDIR=/usr/share/fonts
# The saver does not start with the pointer in the top row or left column.
xdotool mousemove 200 200

# start_xvfb SIZE [ARG...]: another Xvfb, its display in started_display and
# its pid in started_pid, the pointer placed where the saver starts.
start_xvfb() {
  local size=$1
  shift
  launch_xvfb "$(mktemp "$work/display.XXXXXX")" Xvfb -screen 0 "${size}x24" -nolisten tcp -noreset "$@" ||
    { echo "bench-e2e: Xvfb $size did not start" >&2; exit 1; }
  started_pid=$launched_pid
  more_xvfb+=("$started_pid")
  started_display=$launched_display
  DISPLAY=$started_display xdotool mousemove 200 200
}
display_4k=""
xvfb_4k=""
display_probe=""

# The frame count, read from the counter the measured program keeps in a
# shared file.
frames() {
  counter_value "$work/frames" || { echo "bench-e2e: no frame count from $name" >&2; exit 1; }
}

# run NAME FOLDER INTERVAL SMOOTH TEXT SIZE SECONDS WARMUP: prints one result
# line "name asked ticks seconds saver_cpu xvfb_cpu hwm_kb base_ns". FOLDER
# "peer" runs memscroller instead of the saver, "floor" TickFloor.
run() {
  local name=$1 folder=$2 interval=$3 smooth=$4 text=$5 size=$6 seconds=$7 warm=$8
  local base1 base2
  base1=$(baseline_ns)
  [ -n "$framecounter" ] || { echo "bench-e2e: no frame counter library given" >&2; exit 1; }
  rm -f "$work/frames"
  if [ "$folder" = peer ]; then
    [ -x "$memscroller" ] || { echo "bench-e2e: $memscroller is missing (scripts/install-deps.sh)" >&2; exit 1; }
    FRAME_COUNT_FILE="$work/frames" LD_PRELOAD="$framecounter" \
      "$memscroller" -root -delay 10000 >"$work/saver.log" 2>&1 &
  elif [ "$folder" = floor ]; then
    [ -n "$tick_floor" ] || { echo "bench-e2e: no tick floor program given" >&2; exit 1; }
    FRAME_COUNT_FILE="$work/frames" LD_PRELOAD="$framecounter" "$tick_floor" >"$work/saver.log" 2>&1 &
  else
    write_settings "$folder" "$interval" "$smooth" "$text" "$size"
    FRAME_COUNT_FILE="$work/frames" FRAME_TIMER_INTERVAL="$interval" LD_PRELOAD="$framecounter" \
      "$folder/tavrin" /s >"$work/saver.log" 2>&1 &
  fi
  saver_pid=$!
  sleep "$warm"
  if ! kill -0 "$saver_pid" 2>/dev/null; then
    echo "bench-e2e: $name ended during the warm-up:" >&2
    cat "$work/saver.log" >&2
    exit 1
  fi
  local t0 n0 s0 x0 t1 n1 s1 x1 hwm libs
  n0=$(frames); s0=$(cpu_ticks "$saver_pid"); x0=$(cpu_ticks "$xvfb_pid"); t0=$(date +%s.%N)
  sleep "$seconds"
  n1=$(frames); s1=$(cpu_ticks "$saver_pid"); x1=$(cpu_ticks "$xvfb_pid"); t1=$(date +%s.%N)
  hwm=$(status_kb "$saver_pid" VmHWM)
  libs=$(mapped_libraries "$saver_pid")
  kill "$saver_pid"
  wait "$saver_pid" 2>/dev/null || true
  saver_pid=""
  base2=$(baseline_ns)
  awk -v name="$name" -v iv="$interval" -v n="$((n1 - n0))" -v t0="$t0" -v t1="$t1" \
      -v s="$((s1 - s0))" -v x="$((x1 - x0))" -v hz="$hz" -v hwm="$hwm" -v b1="$base1" -v b2="$base2" \
      -v libs="$libs" 'BEGIN { printf "%s %g %d %.3f %.3f %.3f %d %.0f %d\n", name, 1000 / iv, n, t1 - t0, s / hz, x / hz, hwm, (b1 + b2) / 2, libs }'
}

# first_line NAME FOLDER|peer|floor:PROGRAM: the median over FIRSTLINE_RUNS
# starts of the time from exec to the first text on the screen; prints
# "NAME MS".
first_line() {
  local name=$1 folder=$2 times=() ms i
  [ "$folder" = peer ] || [ "${folder#floor:}" != "$folder" ] || write_settings "$folder" 10 0 text ""
  for ((i = 0; i < firstline_runs; i++)); do
    if [ "$folder" = peer ]; then
      ms=$(DISPLAY=$display_probe "$firstline" "$memscroller" -root -delay 10000 2>"$work/saver.log")
    elif [ "${folder#floor:}" != "$folder" ]; then
      ms=$(DISPLAY=$display_probe QT_NO_GLIB=1 QT_IM_MODULE=none DBUS_SESSION_BUS_ADDRESS=disabled: \
        "$firstline" "${folder#floor:}" 2>"$work/saver.log")
    else
      ms=$(DISPLAY=$display_probe "$firstline" "$folder/tavrin" /s 2>"$work/saver.log")
    fi || { echo "bench-e2e: $name did not show a line:" >&2; cat "$work/saver.log" >&2; exit 1; }
    times+=("${ms#first_line_ms }")
    sleep 0.3
  done
  printf '%s\n' "${times[@]}" | sort -g | awk -v name="$name" '{ v[NR] = $1 } END { printf "%s %s\n", name, NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# on_4k COMMAND...: runs it on the 3840x2160 screen.
on_4k() {
  DISPLAY=$display_4k xvfb_pid=$xvfb_4k "$@"
}

# smooth_warmup HEIGHT: the warm-up of a smooth scenario at Interval 10 on a
# screen HEIGHT rows high: one tick a row until it is full, then WARMUP.
smooth_warmup() {
  if [ "$fill" = 0 ]; then echo "$warmup"; else echo $(($1 / 100 + 1 + warmup)); fi
}

# scenario NAME [FOLDER SUFFIX]
scenario() {
  local f=${2:-$work/saver} sfx=${3:-} hd full
  hd=$(smooth_warmup 1080)
  full=$(smooth_warmup 2160)
  case $1 in
    memscroller) run memscroller peer 10 - - "" "$measure" "$warmup" ;;
    floor) run floor floor 10 - - "" "$measure" "$warmup" ;;
    smooth) run "smooth$sfx" "$f" 10 1 text "" "$measure" "$hd" ;;
    step) run "step$sfx" "$f" 10 0 text "" "$measure" "$warmup" ;;
    clock) run "clock$sfx" "$f" 10 1 clock "" "$measure" "$hd" ;;
    size36) run "size36$sfx" "$f" 10 1 text 36 "$measure" "$hd" ;;
    idle) run "idle$sfx" "$f" 10000 1 text "" "$idle_measure" "$idle_warmup" ;;
    memscroller-4k) on_4k run memscroller-4k peer 10 - - "" "$measure" "$warmup" ;;
    floor-4k) on_4k run floor-4k floor 10 - - "" "$measure" "$warmup" ;;
    smooth-4k) on_4k run "smooth-4k$sfx" "$f" 10 1 text "" "$measure" "$full" ;;
    step-4k) on_4k run "step-4k$sfx" "$f" 10 0 text "" "$measure" "$warmup" ;;
    clock-4k) on_4k run "clock-4k$sfx" "$f" 10 1 clock "" "$measure" "$full" ;;
    *) echo "bench-e2e: unknown scenario $1" >&2; exit 2 ;;
  esac
}

# The other screens, started here: scenarios run in subshells.
case " $scenarios " in
  *-4k\ *)
    start_xvfb 3840x2160
    display_4k=$started_display
    xvfb_4k=$started_pid
    ;;
esac
case " $scenarios " in
  *\ firstline\ *)
    [ -n "$firstline" ] || { echo "bench-e2e: no first-line probe given" >&2; exit 1; }
    start_xvfb 1920x1080 -br
    display_probe=$started_display
    ;;
esac

results=()
starts=()
for ((round = 1; round <= rounds; round++)); do
  for s in $scenarios; do
    if [ "$s" = firstline ]; then
      starts+=("$round $(first_line memscroller peer)" "$round $(first_line tavrin "$work/saver")")
      [ -n "$earlier" ] && starts+=("$round $(first_line tavrin@earlier "$work/earlier")")
      [ -n "$qt_floor" ] && starts+=("$round $(first_line qt-gui-window "floor:$qt_floor")")
      [ -n "$qt_floor_widgets" ] && starts+=("$round $(first_line qt-widgets-window "floor:$qt_floor_widgets")")
      continue
    fi
    results+=("$round $(scenario "$s")")
    if [ -n "$earlier" ] && [ "${s%-4k}" != memscroller ] && [ "${s%-4k}" != floor ] && [ "$s" != idle ]; then
      results+=("$round $(scenario "$s" "$work/earlier" @earlier)")
    fi
  done
done

echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; $rounds round(s), medians"
printf '%s\n' "${results[@]}" | awk -v rounds="$rounds" "$median_awk"'
function add(key, v) { vals[key] = (key in vals) ? vals[key] " " v : v }
{
  round = $1; name = $2; asked = $3; n = $4; t = $5; s = $6; x = $7; hwm = $8; base = $9 * 1e-9; libs[name] = $10
  if (!(name in seen)) { seen[name] = 1; order[++names] = name }
  add(name " rate", n / t); add(name " asked", asked)
  add(name " cpu%", 100 * (s + x) / t); add(name " rss", hwm / 1024); add(name " base", base * 1e6)
  rate[round, name] = n / t; rss[round, name] = hwm / 1024
  if (n > 0 && name !~ /^idle/) {
    add(name " saver", 1000 * s / n); add(name " x", 1000 * x / n); add(name " sum", 1000 * (s + x) / n)
    add(name " memcpy", (s + x) / n / base)
    perframe[round, name] = (s + x) / n; saverframe[round, name] = s / n
  }
  if (name ~ /^idle/) add(name " memcpy", (s + x) / t / base)
}
END {
  # Ratios to the peer and to smooth, each taken within one round.
  for (key in perframe) {
    split(key, part, SUBSEP); round = part[1]; name = part[2]
    peer = name ~ /-4k/ ? "memscroller-4k" : "memscroller"
    if ((round, peer) in perframe) add(name " peer", perframe[key] / perframe[round, peer])
    base = name; sub(/^[a-z0-9]+/, "smooth", base)
    if ((round, base) in perframe && name ~ /^step/) add(name " tosmooth", perframe[key] / perframe[round, base])
    floor = name ~ /-4k/ ? "floor-4k" : "floor"
    if ((round, floor) in perframe && name ~ /^clock/) add(name " tofloor", perframe[key] / perframe[round, floor])
  }
  printf "\n%-16s %9s %9s %9s %9s %9s %11s %10s %8s\n", "scenario", "frames/s", "saver", "X server", "sum", "x memscr", "x memcpy", "CPU % core", "RSS MB"
  printf "%-16s %9s %9s %9s %9s %9s %11s %10s %8s\n", "", "", "ms/frame", "ms/frame", "ms/frame", "", "", "", ""
  for (k = 1; k <= names; k++) {
    name = order[k]
    if (name ~ /^idle/) {
      printf "%-16s %9.2f %9s %9s %9s %9s %10.2fx %9.2f%% %8.1f   (x memcpy: CPU s per second / one frame memcpy)\n", name, median(vals[name " rate"]), "-", "-", "-", "-", median(vals[name " memcpy"]), median(vals[name " cpu%"]), median(vals[name " rss"])
      continue
    }
    peer = (name " peer") in vals ? sprintf("%8.3fx", median(vals[name " peer"])) : "-"
    printf "%-16s %9.2f %9.3f %9.3f %9.3f %9s %10.3fx %9.2f%% %8.1f\n", name, median(vals[name " rate"]), median(vals[name " saver"]), median(vals[name " x"]), median(vals[name " sum"]), peer, median(vals[name " memcpy"]), median(vals[name " cpu%"]), median(vals[name " rss"])
  }
  for (k = 1; k <= names; k++)
    if ((order[k] " tosmooth") in vals)
      printf "\n%s frame / smooth frame %.2fx", order[k], median(vals[order[k] " tosmooth"])
  for (k = 1; k <= names; k++)
    if ((order[k] " tofloor") in vals)
      printf "\n%s frame / tick floor frame %.2fx", order[k], median(vals[order[k] " tofloor"])
  printf "\nmemcpy of a 1920x1080x4 frame: %.0f us (median)\n", median(vals[order[1] " base"])
  printf "shared libraries mapped (last round):"
  for (k = 1; k <= names; k++) printf " %s %d%s", order[k], libs[order[k]], k < names ? "," : "\n"

  printf "\nmin/median/max over %d round(s)\n", rounds
  printf "%-16s %20s %20s %20s %20s %20s\n", "scenario", "frames/s", "saver ms/frame", "sum ms/frame", "x memscr", "RSS MB"
  for (k = 1; k <= names; k++) {
    name = order[k]
    if (name ~ /^idle/) {
      printf "%-16s %20s %20s %20s %20s %20s   (CPU %% core %s)\n", name, spread(vals[name " rate"], "%.2f"), "-", "-", "-", spread(vals[name " rss"], "%.1f"), spread(vals[name " cpu%"], "%.2f")
      continue
    }
    printf "%-16s %20s %20s %20s %20s %20s\n", name, spread(vals[name " rate"], "%.2f"), spread(vals[name " saver"], "%.3f"), spread(vals[name " sum"], "%.3f"), spread(vals[name " peer"], "%.3f"), spread(vals[name " rss"], "%.1f")
  }

  # The current build over the earlier one, each ratio taken within one round.
  for (key in rate) {
    split(key, part, SUBSEP); round = part[1]; name = part[2]
    if (name !~ /@earlier$/) continue
    now = name; sub(/@earlier$/, "", now)
    if (!((round, now) in rate)) continue
    if (!(now in earlier)) { earlier[now] = 1; pairs++ }
    if ((round, now) in perframe && key in perframe && perframe[key] > 0) add(now " e.sum", perframe[round, now] / perframe[key])
    if ((round, now) in saverframe && key in saverframe && saverframe[key] > 0) add(now " e.saver", saverframe[round, now] / saverframe[key])
    if (rate[key] > 0) add(now " e.rate", rate[round, now] / rate[key])
    if (rss[key] > 0) add(now " e.rss", rss[round, now] / rss[key])
  }
  if (pairs > 0) {
    printf "\ncurrent / earlier build, each ratio within one round; min/median/max over %d round(s)\n", rounds
    printf "%-16s %20s %20s %20s %20s\n", "scenario", "sum ms/frame", "saver ms/frame", "frames/s", "RSS MB"
    for (k = 1; k <= names; k++) {
      name = order[k]
      if (!(name in earlier)) continue
      printf "%-16s %20s %20s %20s %20s\n", name, spread(vals[name " e.sum"], "%.3f"), spread(vals[name " e.saver"], "%.3f"), spread(vals[name " e.rate"], "%.3f"), spread(vals[name " e.rss"], "%.3f")
    }
  }
}'
if [ ${#starts[@]} -gt 0 ]; then
  printf '%s\n' "${starts[@]}" | awk "$median_awk"'
{
  if (!($2 in seen)) { seen[$2] = 1; order[++names] = $2 }
  ms[$2] = ($2 in ms) ? ms[$2] " " $3 : $3
  by[$1, $2] = $3
}
END {
  printf "\n%-16s %12s %12s   (exec to the first text on the screen; step, Interval 10)\n", "start-up", "ms", "x memscr"
  for (k = 1; k <= names; k++) {
    name = order[k]; r = ""
    for (key in by) {
      split(key, part, SUBSEP)
      if (part[2] == name && (part[1], "memscroller") in by && by[part[1], "memscroller"] > 0)
        r = r " " by[key] / by[part[1], "memscroller"]
    }
    printf "%-16s %12.1f %11.2fx\n", name, median(ms[name]), median(r)
  }
  printf "\n%-16s %20s %20s %20s   (min/median/max over the rounds)\n", "start-up", "ms", "x memscr", "x earlier build"
  for (k = 1; k <= names; k++) {
    name = order[k]; r = ""; e = ""
    for (key in by) {
      split(key, part, SUBSEP)
      if (part[2] != name) continue
      if ((part[1], "memscroller") in by && by[part[1], "memscroller"] > 0) r = r " " by[key] / by[part[1], "memscroller"]
      if (name == "tavrin" && (part[1], "tavrin@earlier") in by && by[part[1], "tavrin@earlier"] > 0) e = e " " by[key] / by[part[1], "tavrin@earlier"]
    }
    printf "%-16s %20s %20s %20s\n", name, spread(ms[name], "%.1f"), spread(substr(r, 2), "%.2f"), spread(substr(e, 2), "%.3f")
  }
}'
fi
