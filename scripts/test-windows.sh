#!/usr/bin/env bash
# tavrin.scr under wine on an Xvfb display of its own (1920x1080), in a wine
# prefix made for this run alone: unmanaged X windows, the IPA fonts in the
# prefix's Fonts folder, the Japanese Windows faces substituted by them. The
# saver reads the four files written beside it as the settings dialog
# writes them; the checks: the typed text shows in its colour on the bottom
# rows over the background colour and scrolls (two screenshots), a key, a
# click and a movement each end the run with status 0, the pointer in the
# top-left corner ends it at once, a preview handle naming no window ends it
# with status 1, and the preview makes a disabled child of the preview's
# window at its size and ends when that window goes
# (build-win/preview-host.exe). Every wine run is bounded by timeout.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
source scripts/xvfb.sh
start=$SECONDS
scripts/build-windows.sh
# The Windows benchmark's baseline program builds too (scripts/bench-windows.sh runs it).
cmake --build build-win --target GdiScroller >/dev/null

run=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-winscr.XXXXXX")
export WINEPREFIX="$run/prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
shots=${TAVRIN_SHOTS:-$run/shots}
mkdir -p "$shots"
finish() {
    wineserver -k >/dev/null 2>&1 || true
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$run"
}
trap finish EXIT
start_xvfb 1920x1080x24

timeout 300 wineboot -i >/dev/null 2>&1
timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
ln -sf /usr/share/fonts/opentype/ipafont-gothic/*.ttf /usr/share/fonts/opentype/ipafont-mincho/*.ttf "$fonts/"
# The Windows faces settings files name, drawn with the IPA faces.
{
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]\r\n'
    printf '"ＭＳ ゴシック"="IPAGothic"\r\n"ＭＳ Ｐゴシック"="IPAPGothic"\r\n'
    printf '"ＭＳ 明朝"="IPAMincho"\r\n"ＭＳ Ｐ明朝"="IPAPMincho"\r\n'
    printf '"MS Gothic"="IPAGothic"\r\n"MS PGothic"="IPAPGothic"\r\n"MS UI Gothic"="IPAPGothic"\r\n'
} | iconv -f UTF-8 -t UTF-16 >"$run/fonts.reg"
timeout 60 wine regedit /S "$(winepath -w "$run/fonts.reg")" >/dev/null 2>&1
timeout 60 wineserver -w
# One wine server for every run below.
wineserver -p

scr="$run/saver/tavrin.scr"
mkdir -p "$run/saver"
cp build-win/tavrin.scr "$scr"
cp build-win/preview-host.exe "$run/saver/"
# The settings as the dialog writes them (UTF-8): red text of 36 points in
# "ＭＳ ゴシック" on blue, a row every 250 ms.
cat >"$run/saver/tavrin.ini" <<'INI'
[Sound]
SW=0
[Source]
Type=1
[Font]
Color=255
Size=36
Name=ＭＳ ゴシック
Bold=1
Italic=0
UnderLine=0
StrikeOut=0
[Etc]
Tab=8
Step=0
BackColor=16711680
Interval=250
Smooth=0
INI
for i in $(seq 40); do printf 'テキスト LINE %02d ==========\r\n' "$i"; done >"$run/saver/tavrin.T"
: >"$run/saver/tavrin.F"
: >"$run/saver/tavrin.S"

failed=()
fail() {
    echo "test-windows: FAILED: $*" >&2
    failed+=("$*")
}

# The fraction of a screenshot's area that is near `colour`.
share() { # file geometry colour
    convert "$1" -crop "$2" +repage -fuzz 25% -fill black +opaque "$3" -fill white \
        -opaque "$3" -colorspace gray -format '%[fx:mean]' info:
}
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

# Starts the saver full screen in the background; SAVER_PID is its wine.
start_saver() {
    timeout 60 wine "$scr" "$@" 2>"$run/stderr" &
    SAVER_PID=$!
}
# Waits until the saver's window is up: the screen is mostly blue.
wait_shown() {
    for _ in $(seq 100); do
        import -window root "$run/probe.png" 2>/dev/null &&
            at_least "$(share "$run/probe.png" 1920x200+0+0 blue)" 0.99 && return 0
        sleep 0.2
    done
    return 1
}
# Waits up to 10 s for the saver to end and sets STATUS to its status
# ("none" when it had not ended, and is then stopped).
wait_end() {
    STATUS=none
    for _ in $(seq 50); do
        if ! kill -0 "$SAVER_PID" 2>/dev/null; then
            STATUS=0
            wait "$SAVER_PID" || STATUS=$?
            return
        fi
        sleep 0.2
    done
    kill "$SAVER_PID" 2>/dev/null || true
    wait "$SAVER_PID" 2>/dev/null || true
}

# The picture: the text on the bottom rows, then scrolled up.
xdotool mousemove 960 540
start_saver /s
if wait_shown; then
    sleep 1.2
    import -window root "$shots/fullscreen-1.png"
    sleep 1
    import -window root "$shots/fullscreen-2.png"
    red=$(share "$shots/fullscreen-1.png" 1920x120+0+960 red)
    top=$(share "$shots/fullscreen-1.png" 1920x300+0+0 blue)
    diff=$(compare -metric AE "$shots/fullscreen-1.png" "$shots/fullscreen-2.png" null: 2>&1 || true)
    echo "fullscreen: red share of the bottom rows $red, blue share of the top $top, $diff pixels changed"
    at_least "$red" 0.01 || fail "no red text on the bottom rows"
    at_least "$top" 0.999 || fail "the top rows are not the background colour"
    at_least "${diff%% *}" 1000 || fail "the picture did not scroll"
    # Rows above the bottom band hold text once it has scrolled.
    at_least "$(share "$shots/fullscreen-2.png" 1920x400+0+560 red)" 0.002 ||
        fail "no text scrolled up"
else
    fail "the full-screen window did not show"
fi
xdotool key a
wait_end
[ "$STATUS" = 0 ] || fail "a key did not end the run with status 0 (status $STATUS)"

for input in "click 1" "mousemove_relative 5 5"; do
    xdotool mousemove 960 540
    start_saver /s
    if wait_shown; then
        sleep 0.5
        # shellcheck disable=SC2086
        xdotool $input
        wait_end
        [ "$STATUS" = 0 ] || fail "xdotool $input did not end the run with status 0 (status $STATUS)"
    else
        fail "the full-screen window did not show for xdotool $input"
    fi
done

# The pointer in the corner: the run ends at once, no window is shown.
xdotool mousemove 0 0
start_saver /s
wait_end
[ "$STATUS" = 0 ] || fail "the cursor test did not end the run with status 0 (status $STATUS)"
import -window root "$run/corner.png"
at_least "$(share "$run/corner.png" 1920x1080+0+0 blue)" 0.5 && fail "the cursor test showed a window"

# A preview handle that names no window: status 1 and one line.
xdotool mousemove 960 540
start_saver /p 1234567
wait_end
[ "$STATUS" = 1 ] || fail "/p of no window did not end with status 1 (status $STATUS)"
grep -q 'does not exist' "$run/stderr" || fail "/p of no window said nothing"

# The preview inside a window of another program.
timeout 60 wine "$run/saver/preview-host.exe" "$(winepath -w "$scr")" 500 >"$run/preview.out" 2>&1 ||
    fail "the preview host's checks failed"
cat "$run/preview.out"

echo "test-windows: tavrin.scr $(stat -c %s build-win/tavrin.scr) bytes, checked under wine in $((SECONDS - start)) s"
if [ ${#failed[@]} -gt 0 ]; then
    exit 1
fi
