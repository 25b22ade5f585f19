#!/usr/bin/env bash
# End-to-end cost of the saver on Wayland, run by tests/run-sway.sh beside a
# private headless sway at 1920x1080 (pixman renderer): the same tavrin with a
# few hundred lines of typed text at Interval 10, smooth and step, drawn
#   native    on the compositor's layer surfaces (TAVRIN_FRONTEND=wayland),
#   xwayland  on X11 through the session's Xwayland (TAVRIN_FRONTEND=x11),
#   x11       on a private Xvfb 1920x1080x24 (the X11 path alone),
# all in the same run. CPU per display tick counts the saver and what draws
# its picture: sway (and Xwayland when used) or the Xvfb. The ratios compare
# the native path with the other two in the same round. FrameCounter
# (LD_PRELOAD, see measure.sh) counts the display ticks from outside.
#
# usage: tests/run-sway.sh bench/e2e/measure-wayland.sh TAVRIN_EXE FRAMECOUNTER_SO
# environment: WARMUP (s, default 3), MEASURE (s, default 15), ROUNDS
#              (default 1; figures are medians, and a second table gives
#              min/median/max over the rounds), WAYLAND_SCENARIOS (default
#              "native-smooth xwayland-smooth x11-smooth native-step
#              xwayland-step x11-step"), EARLIER (another tavrin executable,
#              an earlier build: its native scenarios run too, right after
#              the current build's, named with a trailing "@earlier", and a
#              third table gives the current build's figures over the
#              earlier one's, each ratio taken within one round)
set -euo pipefail
# shellcheck source=bench/common/proc.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common/proc.sh"
# shellcheck source=bench/common/text.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common/text.sh"

tavrin_exe=$(readlink -f "$1")
framecounter=$(readlink -f "$2")
warmup=${WARMUP:-3}
measure=${MEASURE:-15}
rounds=${ROUNDS:-1}
scenarios=${WAYLAND_SCENARIOS:-"native-smooth xwayland-smooth x11-smooth native-step xwayland-step x11-step"}
earlier=${EARLIER:+$(readlink -f "$EARLIER")}
hz=$(getconf CLK_TCK)
read -r -a runas <<<"${TAVRIN_RUN_AS:-}"

[ -n "${SWAYSOCK:-}" ] || { echo "bench-wayland: run me through tests/run-sway.sh" >&2; exit 2; }
sway_pid=${SWAYSOCK%.sock}
sway_pid=${sway_pid##*.}
session_display=$DISPLAY

begin_run

saver_ticks() {
  counter_value "$dir/frames" || { echo "bench-wayland: no tick count" >&2; exit 1; }
}

mkdir -p "$work/saver"
cp "$tavrin_exe" "$work/saver/tavrin"
typed_text >"$work/saver/tavrin.T"
if [ -n "$earlier" ]; then
  mkdir -p "$work/earlier"
  cp "$earlier" "$work/earlier/tavrin"
  cp "$work/saver/tavrin.T" "$work/earlier/"
fi
[ ${#runas[@]} -gt 0 ] && chown -R "$(sed -n 's/.*--reuid=\([0-9]*\).*/\1/p' <<<"$TAVRIN_RUN_AS")" "$work"

# The X11 path's own server.
launch_xvfb "$work/xvfb-display" Xvfb -screen 0 1920x1080x24 -nolisten tcp -noreset ||
  { echo "bench-wayland: Xvfb did not start" >&2; exit 1; }
xvfb_pid=$launched_pid
xvfb_display=$launched_display

xwayland_pid() {
  ps -o pid=,comm= --ppid "$sway_pid" | awk '$2 == "Xwayland" {print $1}' | head -n1
}

# run NAME [DIR]: prints "name ticks seconds saver_cpu drawer_cpu hwm_kb"; DIR
# (default $work/saver) holds the tavrin to run.
run() {
  local name=$1 dir=${2:-$work/saver} path mode smooth
  path=${1%@*}
  mode=${path##*-}
  path=${path%-*}
  smooth=$([ "$mode" = smooth ] && echo 1 || echo 0)
  printf '[Source]\r\nType=1\r\n[Etc]\r\nInterval=10\r\nSmooth=%s\r\nTab=8\r\nStep=0\r\n[Sound]\r\nSW=0\r\n' \
    "$smooth" >"$dir/tavrin.ini"
  local env=(env)
  case $path in
    native) env+=(TAVRIN_FRONTEND=wayland) ;;
    xwayland) env+=(TAVRIN_FRONTEND=x11 DISPLAY="$session_display") ;;
    x11) env+=(-u WAYLAND_DISPLAY DISPLAY="$xvfb_display") ;;
  esac
  rm -f "$dir/frames"
  env+=(LANG=C.UTF-8 LC_ALL=C.UTF-8 FRAME_COUNT_FILE="$dir/frames" FRAME_TIMER_INTERVAL=10
        LD_PRELOAD="$framecounter")
  "${runas[@]}" "${env[@]}" "$dir/tavrin" /s >"$work/saver.log" 2>&1 &
  saver_pid=$!
  sleep "$warmup"
  if ! kill -0 "$saver_pid" 2>/dev/null; then
    echo "bench-wayland: $name ended during the warm-up:" >&2
    cat "$work/saver.log" >&2
    exit 1
  fi
  local drawers
  case $path in
    native) drawers="$sway_pid" ;;
    xwayland) drawers="$sway_pid $(xwayland_pid)" ;;
    x11) drawers="$xvfb_pid" ;;
  esac
  local n0 s0 d0 t0 n1 s1 d1 t1
  # shellcheck disable=SC2086
  { n0=$(saver_ticks); s0=$(cpu_ticks "$saver_pid"); d0=$(cpu_ticks $drawers); t0=$(date +%s.%N); }
  sleep "$measure"
  # shellcheck disable=SC2086
  { n1=$(saver_ticks); s1=$(cpu_ticks "$saver_pid"); d1=$(cpu_ticks $drawers); t1=$(date +%s.%N); }
  local hwm
  hwm=$(status_kb "$saver_pid" VmHWM)
  kill "$saver_pid"
  wait "$saver_pid" 2>/dev/null || true
  saver_pid=""
  awk -v name="$name" -v n="$((n1 - n0))" -v t0="$t0" -v t1="$t1" -v s="$((s1 - s0))" \
      -v d="$((d1 - d0))" -v hz="$hz" -v hwm="$hwm" \
      'BEGIN { printf "%s %d %.3f %.3f %.3f %d\n", name, n, t1 - t0, s / hz, d / hz, hwm }'
}

results=()
for ((round = 1; round <= rounds; round++)); do
  for s in $scenarios; do
    results+=("$round $(run "$s")")
    if [ -n "$earlier" ] && [ "${s%-*}" = native ]; then
      results+=("$round $(run "$s@earlier" "$work/earlier")")
    fi
  done
done

echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; $rounds round(s), medians"
printf '%s\n' "${results[@]}" | awk -v rounds="$rounds" "$median_awk"'
function add(key, v) { vals[key] = (key in vals) ? vals[key] " " v : v }
{
  round = $1; name = $2; n = $3; t = $4; s = $5; d = $6; hwm = $7
  if (!(name in seen)) { seen[name] = 1; order[++names] = name }
  add(name " rate", n / t); rate[round, name] = n / t
  add(name " rss", hwm / 1024); rss[round, name] = hwm / 1024
  if (n > 0) {
    add(name " saver", 1000 * s / n); add(name " drawer", 1000 * d / n); add(name " sum", 1000 * (s + d) / n)
    perframe[round, name] = (s + d) / n; saverframe[round, name] = s / n
  }
}
END {
  for (key in perframe) {
    split(key, part, SUBSEP); round = part[1]; name = part[2]
    if (name !~ /^native-/) continue
    mode = name; sub(/^native-/, "", mode); sub(/@earlier$/, "", mode)
    if ((round, "xwayland-" mode) in perframe) add(name " toxw", perframe[key] / perframe[round, "xwayland-" mode])
    if ((round, "x11-" mode) in perframe) add(name " tox11", perframe[key] / perframe[round, "x11-" mode])
    if ((round, "x11-" mode) in rate && rate[round, "x11-" mode] > 0) add(name " ratex11", rate[round, name] / rate[round, "x11-" mode])
  }
  printf "\n%-22s %9s %9s %10s %9s %11s %13s %9s %12s\n", "scenario", "ticks/s", "saver", "drawing", "sum", "x xwayland", "its range", "x x11", "rate / x11"
  printf "%-22s %9s %9s %10s %9s %11s %13s %9s %12s\n", "", "", "ms/tick", "ms/tick", "ms/tick", "(sum)", "(rounds)", "(sum)", ""
  for (k = 1; k <= names; k++) {
    name = order[k]
    toxw = (name " toxw") in vals ? sprintf("%.3fx", median(vals[name " toxw"])) : "-"
    range = "-"
    if ((name " toxw") in vals) {
      n = split(vals[name " toxw"], all, " "); lo = all[1]; hi = all[1]
      for (i = 2; i <= n; i++) { if (all[i] < lo) lo = all[i]; if (all[i] > hi) hi = all[i] }
      range = sprintf("%.3f-%.3f", lo, hi)
    }
    tox11 = (name " tox11") in vals ? sprintf("%.3fx", median(vals[name " tox11"])) : "-"
    r = (name " ratex11") in vals ? sprintf("%.3f", median(vals[name " ratex11"])) : "-"
    printf "%-22s %9.2f %9.3f %10.3f %9.3f %11s %13s %9s %12s\n", name, median(vals[name " rate"]), median(vals[name " saver"]), median(vals[name " drawer"]), median(vals[name " sum"]), toxw, range, tox11, r
  }
  printf "\n(drawing: sway for native; sway and Xwayland for xwayland; Xvfb for x11)\n"

  printf "\nmin/median/max over %d round(s)\n", rounds
  printf "%-22s %20s %20s %20s %20s %20s\n", "scenario", "ticks/s", "saver ms/tick", "sum ms/tick", "x x11 (sum)", "RSS MB"
  for (k = 1; k <= names; k++) {
    name = order[k]
    printf "%-22s %20s %20s %20s %20s %20s\n", name, spread(vals[name " rate"], "%.2f"), spread(vals[name " saver"], "%.3f"), spread(vals[name " sum"], "%.3f"), spread(vals[name " tox11"], "%.3f"), spread(vals[name " rss"], "%.1f")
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
    printf "%-22s %20s %20s %20s %20s\n", "scenario", "sum ms/tick", "saver ms/tick", "ticks/s", "RSS MB"
    for (k = 1; k <= names; k++) {
      name = order[k]
      if (!(name in earlier)) continue
      printf "%-22s %20s %20s %20s %20s\n", name, spread(vals[name " e.sum"], "%.3f"), spread(vals[name " e.saver"], "%.3f"), spread(vals[name " e.rate"], "%.3f"), spread(vals[name " e.rss"], "%.3f")
    }
  }
}'
