# shellcheck shell=bash
# Shell functions shared by the end-to-end and soak benchmarks: processes
# started and stopped, and what /proc and the frame counter tell of them.
# Sourced by bench/e2e/measure.sh, bench/e2e/measure-wayland.sh,
# bench/e2e/sigterm.sh and bench/soak/soak.sh.

# begin_run: makes the run's private folder $work and arranges that, when the
# script exits, the saver, the X servers (saver_pid, more_xvfb, xvfb_pid) are
# stopped and the folder removed.
begin_run() {
  work=$(mktemp -d)
  xvfb_pid=""
  saver_pid=""
  more_xvfb=()
  trap end_run EXIT
}

end_run() {
  stop_processes "$saver_pid" "${more_xvfb[@]}" "$xvfb_pid"
  rm -rf "$work"
}

# stop_processes PID...: ends each of them and waits for it; empty ones are
# skipped.
stop_processes() {
  local p
  for p in "$@"; do
    # A process ended by the signal makes wait return 143: not a failure here.
    { [ -n "$p" ] && kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; } || true
  done
  return 0
}

# cpu_ticks PID...: the CPU time (user + system, all threads) of them all in
# clock ticks; empty or ended ones count 0.
cpu_ticks() {
  local total=0 stat p
  for p in "$@"; do
    [ -n "$p" ] || continue
    stat=$(cat "/proc/$p/stat" 2>/dev/null) || continue
    stat=${stat##*) }
    total=$((total + $(awk '{print $12 + $13}' <<<"$stat")))
  done
  echo "$total"
}

# status_kb PID FIELD: a kB figure of /proc/PID/status (VmRSS, VmHWM...).
status_kb() {
  awk -v field="$2:" '$1 == field {print $2}' "/proc/$1/status"
}

# mapped_libraries PID: how many shared libraries (distinct mapped files with
# ".so" in their name) the process has mapped.
mapped_libraries() {
  awk '$6 ~ /\.so/ { print $6 }' "/proc/$1/maps" 2>/dev/null | sort -u | wc -l
}

# counter_value FILE: the count FrameCounter (bench/e2e/FrameCounter.cpp)
# keeps in FILE; fails when there is none yet.
counter_value() {
  [ -s "$1" ] || return 1
  od -An -tu8 -N8 "$1" | tr -d ' '
}

# launch_xvfb FILE COMMAND...: runs COMMAND (an Xvfb, perhaps behind nice)
# in the background with -displayfd and waits up to 10 s for it to name its
# display. Sets launched_pid and launched_display (":N"); fails when no
# display was named.
launch_xvfb() {
  local file=$1
  shift
  exec 9>"$file"
  "$@" -displayfd 9 >/dev/null 2>&1 &
  launched_pid=$!
  for _ in $(seq 100); do
    [ -s "$file" ] && break
    sleep 0.1
  done
  exec 9>&-
  [ -s "$file" ] || { stop_processes "$launched_pid"; return 1; }
  # shellcheck disable=SC2034 # read by the caller
  launched_display=":$(head -n1 "$file")"
}
