# Sourced by the scripts that need a private X display.
# start_xvfb SCREEN: starts Xvfb on a free display number with screen SCREEN
# (e.g. 1920x1080x24), exports DISPLAY and sets XVFB_PID. Returns 1 when the
# server does not come up within 10 seconds.
start_xvfb() {
  local fdfile num
  fdfile=$(mktemp)
  exec 3>"$fdfile"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$fdfile" ] && break
    sleep 0.1
  done
  exec 3>&-
  num=$(head -n1 "$fdfile")
  rm -f "$fdfile"
  if [ -z "$num" ]; then
    echo "Xvfb did not start" >&2
    kill "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
    return 1
  fi
  export DISPLAY=":$num"
}
