#!/usr/bin/env bash
# How long SIGTERM takes to end the saver, and its CPU while the music plays,
# by what the sound list holds. The real tavrin runs on the root window of a
# private Xvfb with SDL's disk audio driver writing to /dev/null (in real
# time, as a sound card takes it); after WARMUP s its CPU time over MEASURE s
# is read from /proc, then SIGTERM is sent and the time to its end measured
# from outside. Scenarios:
#   off        the music off: the baseline of every ratio
#   note       a short MIDI note (tests/data/media/note.mid), over and over
#   busy       the densest song the player takes: a thousand note pairs at
#              one instant every 0.104 s, for a minute (4.6 MB)
#   spread     a million note pairs a tick apart (8 MB, an hour and a half)
#   instant    a million note pairs at one instant (8 MB), which the player
#              refuses; an earlier build played it
# Each figure is the median of ROUNDS runs (the scenarios in turn), given
# with its ratio to "off" of the same run.
#
# usage: sigterm.sh TAVRIN_EXE
# environment: ROUNDS (default 5), WARMUP (s, default 4), MEASURE (s, default
#              6), SCENARIOS (default "off note busy spread instant"),
#              EARLIER (an earlier build: its scenarios run too, named with a
#              trailing "@earlier")
set -euo pipefail
# shellcheck source=bench/common/proc.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common/proc.sh"

root=$(cd "$(dirname "$0")/../.." && pwd)
tavrin_exe=$(readlink -f "$1")
earlier=${EARLIER:+$(readlink -f "$EARLIER")}
rounds=${ROUNDS:-5}
warmup=${WARMUP:-4}
measure=${MEASURE:-6}
scenarios=${SCENARIOS:-"off note busy spread instant"}
hz=$(getconf CLK_TCK)

begin_run

# midi FILE PAIRS PER_INSTANT DELTA: a format-0 song of PAIRS note pairs over
# the 16 channels, PER_INSTANT of them at each instant, instants DELTA ticks
# (96 a quarter note) apart.
midi() {
  perl -e '
    my ($pairs, $per, $delta) = @ARGV;
    my $t = "";
    for my $i (0 .. $pairs - 1) {
      my ($c, $k) = ($i % 16, 36 + $i % 60);
      $t .= pack("C*", ($i % $per == 0 && $i > 0) ? $delta : 0, 0x90 | $c, $k, 100, 0, 0x80 | $c, $k, 0);
    }
    $t .= pack("C*", 0, 0xFF, 0x2F, 0);
    print "MThd", pack("NnnnA4N", 6, 0, 1, 96, "MTrk", length $t), $t;
  ' "$2" "$3" "$4" >"$1"
}
midi "$work/busy.mid" 577000 1000 20
midi "$work/spread.mid" 1000000 1 1
midi "$work/instant.mid" 1000000 1000000 0

launch_xvfb "$work/display" Xvfb -screen 0 1920x1080x24 -nolisten tcp -noreset ||
  { echo "sigterm.sh: Xvfb did not start" >&2; exit 1; }
xvfb_pid=$launched_pid
export DISPLAY=$launched_display
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null

# run EXE SCENARIO: one run; prints "CPU_PERCENT END_MS", or nothing (and
# the saver's standard error) when it ended before the signal.
run() {
  local dir="$work/run" start end
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$1" "$dir/tavrin"
  # The sound module, which the player loads from beside the executable.
  if [ -e "$(dirname "$1")/tavrin-sound.so" ]; then
    cp "$(dirname "$1")/tavrin-sound.so" "$dir/"
  fi
  case $2 in
    off) printf '[Sound]\r\nSW=0\r\n' >"$dir/tavrin.ini" ;;
    note) printf '%s\r\n' "$root/tests/data/media/note.mid" >"$dir/tavrin.S" ;;
    *) printf '%s\r\n' "$work/$2.mid" >"$dir/tavrin.S" ;;
  esac
  [ "$2" = off ] || printf '[Sound]\r\nSW=1\r\n' >"$dir/tavrin.ini"
  XDG_RUNTIME_DIR=$dir "$dir/tavrin" --root 2>"$dir/err" &
  saver_pid=$!
  sleep "$warmup"
  start=$(cpu_ticks "$saver_pid")
  sleep "$measure"
  end=$(cpu_ticks "$saver_pid")
  local t0 t1
  t0=$(date +%s%N)
  if ! kill -TERM "$saver_pid" 2>/dev/null; then
    saver_pid=""
    echo "$2: the saver ended by itself: $(grep -v CRITICAL "$dir/err" | head -n3)" >&2
    return 0
  fi
  wait "$saver_pid" 2>/dev/null || true
  t1=$(date +%s%N)
  saver_pid=""
  echo "$(((end - start) * 100 / hz / measure)) $(((t1 - t0) / 1000000))"
}

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

declare -A cpu ms
names=()
for s in $scenarios; do
  names+=("$s")
  [ -n "$earlier" ] && names+=("$s@earlier")
done
for _ in $(seq "$rounds"); do
  for name in "${names[@]}"; do
    exe=$tavrin_exe
    [[ $name == *@earlier ]] && exe=$earlier
    c="" m=""
    read -r c m < <(run "$exe" "${name%@earlier}") || true
    [ -n "$m" ] || continue
    cpu[$name]+="$c "
    ms[$name]+="$m "
  done
done

load=$(cut -d' ' -f1-3 /proc/loadavg)
echo "SIGTERM to the end of the run, and CPU while playing (median of $rounds; load $load):"
base_ms=$(tr ' ' '\n' <<<"${ms[off]:-}" | grep . | median || true)
for name in "${names[@]}"; do
  [ -n "${ms[$name]:-}" ] || { printf '  %-16s no run reached the signal\n' "$name"; continue; }
  m=$(tr ' ' '\n' <<<"${ms[$name]}" | grep . | median)
  c=$(tr ' ' '\n' <<<"${cpu[$name]}" | grep . | median)
  ratio="-"
  [ -n "$base_ms" ] && [ "$base_ms" -gt 0 ] && ratio=$(awk -v a="$m" -v b="$base_ms" 'BEGIN {printf "%.2f", a / b}')
  printf '  %-16s end %5d ms (x%s of off)  CPU %3d%% of a core\n' "$name" "$m" "$ratio" "$c"
done
