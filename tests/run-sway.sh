#!/usr/bin/env bash
# Runs one test program beside a private headless sway (pixman renderer, no
# input devices) and stops the compositor afterwards. sway refuses to run as
# root, so as root it runs as an unprivileged system user (TAVRIN_SWAY_USER,
# default tavrin-wl, created here when missing) with its own XDG_RUNTIME_DIR;
# the test is told how to run its clients as that user through
# TAVRIN_RUN_AS (a command prefix, empty when not root). Exported for the
# test: WAYLAND_DISPLAY, XDG_RUNTIME_DIR, SWAYSOCK, DISPLAY (sway's Xwayland),
# TAVRIN_RUN_AS. TAVRIN_SWAY_OUTPUT sizes the output (default 1280x720). The
# session has a red panel (swaybar) on the top layer, and new windows float.
# Asked only for the list of its tests (--gtest_list_tests), the program runs
# without a compositor.
set -u
for arg in "$@"; do
    if [ "$arg" = "--gtest_list_tests" ]; then
        exec "$@"
    fi
done

runas=()
if [ "$(id -u)" -eq 0 ]; then
    user=${TAVRIN_SWAY_USER:-tavrin-wl}
    if ! id -u "$user" >/dev/null 2>&1; then
        # Several test programs may start at once: only one useradd wins.
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
            "$user" 2>/dev/null || id -u "$user" >/dev/null 2>&1 || {
            echo "run-sway: cannot create the user $user" >&2
            exit 1
        }
    fi
    uid=$(id -u "$user")
    gid=$(id -g "$user")
    runas=(setpriv --reuid="$uid" --regid="$gid" --clear-groups --)
fi

runtime=$(mktemp -d /tmp/tavrin-sway.XXXXXX)
chmod 700 "$runtime"
[ ${#runas[@]} -gt 0 ] && chown "$uid:$gid" "$runtime"
cat >"$runtime/config" <<CONF
output * resolution ${TAVRIN_SWAY_OUTPUT:-1280x720}
default_border none
xwayland enable
for_window [app_id=".*"] floating enable
bar {
    position top
    height 30
    colors {
        background #ff0000
    }
}
exec sh -c 'echo "\$DISPLAY" >"\$XDG_RUNTIME_DIR/display.tmp" && mv "\$XDG_RUNTIME_DIR/display.tmp" "\$XDG_RUNTIME_DIR/display"'
CONF

env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    "${runas[@]}" sway -c "$runtime/config" >"$runtime/sway.log" 2>&1 &
sway_pid=$!

stop() {
    kill "$sway_pid" 2>/dev/null
    wait "$sway_pid" 2>/dev/null
    rm -rf "$runtime"
}

for _ in $(seq 100); do
    [ -s "$runtime/display" ] && break
    kill -0 "$sway_pid" 2>/dev/null || break
    sleep 0.1
done
socket=$(cd "$runtime" && ls wayland-[0-9]* 2>/dev/null | grep -v '\.lock$' | head -n1)
swaysock=$(ls "$runtime"/sway-ipc.*.sock 2>/dev/null | head -n1)
if [ -z "$socket" ] || [ -z "$swaysock" ] || [ ! -s "$runtime/display" ]; then
    echo "run-sway: sway did not start:" >&2
    cat "$runtime/sway.log" >&2
    stop
    exit 1
fi

export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" SWAYSOCK="$swaysock"
# The pointer starts away from the panel: sway 1.7 can crash when a virtual
# pointer that came in over swaybar goes away.
"${runas[@]}" swaymsg -q 'seat seat0 cursor set 640 400' || true
DISPLAY=$(cat "$runtime/display")
export DISPLAY
export TAVRIN_RUN_AS="${runas[*]}"
unset WAYLAND_SOCKET
"$@"
rc=$?
if [ $rc -ne 0 ]; then
    echo "run-sway: the compositor's last words:" >&2
    tail -n 15 "$runtime/sway.log" >&2
fi
stop
exit $rc
