#!/usr/bin/env bash
# tavrin.scr under wine on an Xvfb display of its own (1920x1080), in a wine
# prefix made for this run alone: unmanaged X windows, the IPA fonts in the
# prefix's Fonts folder, the Japanese Windows faces substituted by them. The
# saver reads the four files written beside it as the settings dialog
# writes them; the checks: the typed text shows in its colour on the bottom
# rows over the background colour and scrolls (two screenshots), rows that
# scroll up from under another window keep their text once it is gone, a key, a
# click and a movement each end the run with status 0, the pointer in the
# top-left corner ends it at once, a preview handle naming no window ends it
# with status 1, and the preview makes a disabled child of the preview's
# window at its size and ends when that window goes
# (build-win/preview-host.exe), and a run with a sound list opens its MIDI
# file, tells the file MCI cannot open in one line and ends on a key. The
# settings dialog (build-win/dialog-probe.exe looks at it from outside): every
# control of the form with its caption, the same edits as the Linux dialog's
# test write the same bytes on OK, the foreground window is its owner and is
# disabled while it is open, Esc and Enter do what the form says, a list file
# that cannot be read is reported and kept, a settings file that cannot be
# read is reported at OK and nothing changes, Help without its page gives its
# error; a screenshot of it goes into $TAVRIN_SHOTS. The OS services' own
# test program runs on the real system calls, and the password change (/a)
# ends with status 0 whatever MPR.DLL offers, handing a stand-in's
# PwdChangePasswordA the key name and the owner window. Every wine run is bounded
# by timeout. Writes the README's pictures of the saver and the dialog,
# docs/screenshots/windows-saver.png and windows-dialog.png.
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
# Window captions (the dialog's is Japanese) in IPAPGothic, 12 pixels, bold:
# the LOGFONTW of the caption font.
timeout 60 wine reg add 'HKCU\Control Panel\Desktop\WindowMetrics' /v CaptionFont /t REG_BINARY \
    /d f4ffffff000000000000000000000000bc0200000000008000000000490050004100500047006f0074006800690063000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000 /f >/dev/null 2>&1
timeout 60 wineserver -w
# One wine server for every run below.
wineserver -p

scr="$run/saver/tavrin.scr"
mkdir -p "$run/saver"
cp build-win/tavrin.scr "$scr"
cp build-win/preview-host.exe build-win/cover-window.exe "$run/saver/"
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
    # The README's picture of the saver on Windows, at half size. Wine's
    # timing moves the text, so it is not the same bytes from run to run.
    convert "$shots/fullscreen-2.png" -resize 50% -strip -define png:exclude-chunk=date,time \
        docs/screenshots/windows-saver.png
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

# Another window over the bottom rows while the text comes in under it
# (build-win/cover-window.exe): once it is gone the picture is whole again,
# the rows that scrolled up from under it hold their text, and nothing of the
# window is left.
xdotool mousemove 960 540
start_saver /s
if wait_shown; then
    timeout 30 wine "$run/saver/cover-window.exe" 0 780 1920 300 4000 ||
        fail "the covering window did not run"
    sleep 0.4
    import -window root "$shots/uncovered.png"
    above=$(share "$shots/uncovered.png" 1920x400+0+380 red)
    green=$(share "$shots/uncovered.png" 1920x1080+0+0 lime)
    echo "uncovered: red share of the rows that were under the window $above, its green left $green"
    at_least "$above" 0.002 || fail "the rows that scrolled up from under a window lost their text"
    at_least "$green" 0.0001 && fail "the covering window's pixels stayed on the saver"
    xdotool key a
    wait_end
    [ "$STATUS" = 0 ] || fail "the covered run did not end on a key with status 0 (status $STATUS)"
else
    fail "the full-screen window did not show for the covered run"
    wait_end
fi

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

# The music: a sound list whose first file MCI cannot open (garbage bytes)
# and whose second is a MIDI song of 30 s. The first gets one line on
# standard error and no box, the song is opened (wine holds the file open
# while the device is), and a key still ends the run with status 0.
head -c 4000 /dev/zero | tr '\0' 'Z' >"$run/saver/garbage.wav"
printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\15\0\220\74\144\255\0\200\74\0\0\377\57\0' \
    >"$run/saver/song.mid"
printf '%s\r\n' "$(winepath -w "$run/saver/garbage.wav")" "$(winepath -w "$run/saver/song.mid")" \
    >"$run/saver/tavrin.S"
sed -i 's/^SW=0/SW=1/' "$run/saver/tavrin.ini"
xdotool mousemove 960 540
start_saver /s
if wait_shown; then
    opened=
    for _ in $(seq 25); do
        opened=$(find /proc/[0-9]*/fd -lname "$run/saver/song.mid" 2>/dev/null | head -n 1 || true)
        [ -n "$opened" ] && break
        sleep 0.2
    done
    [ -n "$opened" ] || fail "the saver did not open the MIDI file of its sound list"
    xdotool key a
    wait_end
    [ "$STATUS" = 0 ] || fail "the run with music did not end on a key with status 0 (status $STATUS)"
    said=$(grep -c 'cannot play.*garbage\.wav' "$run/stderr" || true)
    [ "$said" = 1 ] || fail "the sound file MCI cannot open was not told in one line ($said)"
    echo "music: the MIDI file was open (${opened:-none}); said: $(grep '^tavrin:' "$run/stderr" || true)"
else
    fail "the full-screen window did not show with music on"
    wait_end
fi
sed -i 's/^SW=1/SW=0/' "$run/saver/tavrin.ini"

# The settings dialog (/c), seen and driven from outside by
# build-win/dialog-probe.exe, in a Japanese locale (the files' code page is
# then 932, as the Linux dialog writes them). Each run has a folder of its own
# with a copy of tavrin.scr, whose four files sit beside it.
title=設定画面
probe() { LC_ALL=ja_JP.UTF-8 timeout 20 wine "$run/saver/dialog-probe.exe" "$@"; }
cp build-win/dialog-probe.exe "$run/saver/"
start_dialog() { # folder
    mkdir -p "$1"
    cp build-win/tavrin.scr "$1/"
    LC_ALL=ja_JP.UTF-8 timeout 60 wine "$1/tavrin.scr" /c 2>"$run/stderr" &
    SAVER_PID=$!
    probe wait "$title" 30 >/dev/null
}
same_files() { # folder expected-folder
    local name
    for name in tavrin.ini tavrin.T tavrin.F tavrin.S; do
        cmp -s "$1/$name" "$2/$name" || { echo "$name differs"; return 1; }
    done
}

# Every control with its caption where the form puts it; then the edits the
# Linux dialog's test makes (DialogLoadSaveTest), and OK writes the same bytes.
if start_dialog "$run/dialog"; then
    probe list "$title" >"$run/controls.txt"
    diff -u tests/data/win32/setup-controls.txt "$run/controls.txt" ||
        fail "the dialog's controls are not those of the form"
    probe set "$title" 1015 '一行目\nsecond line'
    probe set "$title" 1019 999
    probe set "$title" 1021 7
    probe set "$title" 1007 5
    for id in 1020 1043 1010; do
        probe click "$title" "$id"
        sleep 0.3
    done
    grown=$(probe list "$title" | head -n1)
    [ "$grown" = "client 576x388" ] || fail "the sound box did not grow the dialog ($grown)"
    window=$(xdotool search --onlyvisible --name "$title" | head -n1)
    # Also the README's picture of it (not compared byte for byte).
    if import -window "$window" "$shots/windows-dialog.png"; then
        convert "$shots/windows-dialog.png" -strip -define png:exclude-chunk=date,time \
            docs/screenshots/windows-dialog.png
    else
        fail "no screenshot of the dialog"
    fi
    probe click "$title" 1040
    wait_end
    [ "$STATUS" = 0 ] || fail "OK did not end the dialog with status 0 (status $STATUS)"
    same_files "$run/dialog" tests/data/dialog/edits ||
        fail "OK did not write what the Linux dialog writes for the same edits"
else
    fail "the settings dialog did not show"
    wait_end
fi

# The foreground window, here the probe's, owns the dialog and is disabled
# while it is open ("/c:<hwnd>" as the display settings start it).
mkdir -p "$run/dialog-owner"
cp build-win/tavrin.scr "$run/dialog-owner/"
LC_ALL=ja_JP.UTF-8 timeout 60 wine "$run/saver/dialog-probe.exe" owner \
    "$(winepath -w "$run/dialog-owner/tavrin.scr")" "$title" >"$run/owner.out" 2>&1 ||
    fail "the dialog's owner checks failed"
cat "$run/owner.out"

# The keys: Esc does not close the dialog; Enter in the interval field (which
# has the focus when the dialog opens) brings it into range and moves the
# focus to OK, and a second Enter presses OK.
if start_dialog "$run/dialog-keys"; then
    for _ in $(seq 20); do
        xdotool search --onlyvisible --name "$title" windowfocus >/dev/null 2>&1 && break
        sleep 0.2
    done
    sleep 0.5
    xdotool key ctrl+a
    xdotool type 5
    xdotool key Escape Return
    sleep 0.5
    interval=$(probe list "$title" | grep '^Edit 1007 ' || true)
    case "$interval" in
    *'"10"') ;;
    *) fail "Enter did not bring the interval into range ($interval)" ;;
    esac
    xdotool key Return
    wait_end
    [ "$STATUS" = 0 ] || fail "the second Enter did not press OK (status $STATUS)"
    grep -aq 'Interval=10' "$run/dialog-keys/tavrin.ini" 2>/dev/null ||
        fail "OK by Enter did not save the interval"
else
    fail "the settings dialog did not show for the keys"
    wait_end
fi

# A list file that cannot be read (another program holds it): an error box
# naming it when the dialog opens, and OK leaves it as it is.
folder="$run/dialog-held"
mkdir -p "$folder"
printf 'kept\r\n' >"$folder/tavrin.T"
cp "$folder/tavrin.T" "$run/held.T"
probe hold "$(winepath -w "$folder/tavrin.T")" 12 >"$run/hold.out" &
hold_pid=$!
for _ in $(seq 50); do grep -qs held "$run/hold.out" && break; sleep 0.2; done
if start_dialog "$folder"; then
    box=$(probe box tavrin 20 || true)
    echo "unreadable list file: $box"
    case "$box" in
    *tavrin.T*書き換えず*) ;;
    *) fail "no error box naming the unreadable list file" ;;
    esac
    probe set "$title" 1019 12
    probe click "$title" 1040
    wait_end
    [ "$STATUS" = 0 ] || fail "OK with a list file kept did not save (status $STATUS)"
else
    fail "the settings dialog did not show with a held list file"
    wait_end
fi
wait "$hold_pid" || true
cmp -s "$folder/tavrin.T" "$run/held.T" || fail "OK replaced the list file it could not read"
grep -q 'Tab=12' "$folder/tavrin.ini" 2>/dev/null || fail "OK did not save the other settings"

# A settings file that cannot be read (a folder in its place): OK names it in
# an error box, the dialog stays open, and no file changes.
folder="$run/dialog-blocked"
mkdir -p "$folder/tavrin.ini"
printf 'text\r\n' >"$folder/tavrin.T"
: >"$folder/tavrin.F"
printf 'C:\\a.mid\r\n' >"$folder/tavrin.S"
cp -r "$folder" "$run/blocked-before"
if start_dialog "$folder"; then
    probe set "$title" 1015 'edited'
    probe click "$title" 1040
    box=$(probe box tavrin 20 || true)
    echo "unreadable settings file: $box"
    case "$box" in
    *tavrin.ini*) ;;
    *) fail "no error box naming the settings file" ;;
    esac
    probe wait "$title" 2 >/dev/null || fail "the dialog closed after the failed save"
    # Help with no help page beside the .scr: the error box.
    probe click "$title" 1042
    box=$(probe box tavrin 20 || true)
    [ "$box" = "エラー：繰り返し発生する場合作者へご連絡下さい" ] ||
        fail "Help without its page did not say so ($box)"
    probe click "$title" 1041
    wait_end
else
    fail "the settings dialog did not show with a blocked settings file"
    wait_end
fi
for name in tavrin.T tavrin.F tavrin.S; do
    cmp -s "$folder/$name" "$run/blocked-before/$name" || fail "a failed save changed $name"
done

# The OS services over the system itself (build-win/Win32OsServicesTest.exe):
# the version, the system folder, the password value in the registry, the
# libraries, the cursor, a window of its own.
timeout 120 wine build-win/Win32OsServicesTest.exe >"$run/os-services.out" 2>&1 ||
    fail "the OS services' checks failed"
grep -E '^\[  (PASSED|FAILED) |^MPR' "$run/os-services.out" || cat "$run/os-services.out"

# The message loop over the system's timers and messages
# (build-win/Win32LoopTest.exe): the display tick's rhythm, disabled and
# destroyed timers whose tick is due, notices from other threads, the pump.
timeout 120 wine build-win/Win32LoopTest.exe >"$run/loop.out" 2>&1 ||
    { cat "$run/loop.out"; fail "the message loop's checks failed"; }
grep -E '^\[  (PASSED|FAILED) ' "$run/loop.out" || cat "$run/loop.out"

# The password change (/a): with wine's own MPR.DLL, and with none (it cannot
# be loaded), it ends at once with status 0 and says nothing. With a stand-in
# MPR.DLL beside the .scr (build-win/mpr-change.dll, loaded before wine's
# by "mpr=n") its PwdChangePasswordA gets "SCRSAVE", the owner window of
# the second argument (0 when there is none or it is no number) and 0, 0;
# with one that lacks that function the run ends with status 0 all the same.
folder="$run/password"
mkdir -p "$folder"
cp build-win/tavrin.scr "$folder/"
password() { # overrides, then the arguments
    local overrides=$1
    shift
    STATUS=0
    WINEDLLOVERRIDES="mscoree,mshtml=;$overrides" timeout 20 wine "$folder/tavrin.scr" "$@" \
        2>"$run/stderr" || STATUS=$?
    [ "$STATUS" = 0 ] || fail "/a with MPR.DLL '$overrides' ($*) ended with status $STATUS"
    [ -s "$run/stderr" ] && fail "/a with MPR.DLL '$overrides' ($*) said: $(head -c 200 "$run/stderr")"
    return 0
}
password "" /a 123
password "" /a
password "mpr=" /a 123
cp build-win/mpr-change.dll "$folder/MPR.DLL"
: >"$folder/mpr-calls.txt"
password "mpr=n" /a 123
password "mpr=n" /A
password "mpr=n" /a:123
password "mpr=n" -a 4567 more
password "mpr=n" /a abc
password "mpr=n" /a 99999999999
printf '%s\n' loaded 'PwdChangePasswordA SCRSAVE 123 0 0' loaded 'PwdChangePasswordA SCRSAVE 0 0 0' \
    loaded 'PwdChangePasswordA SCRSAVE 0 0 0' loaded 'PwdChangePasswordA SCRSAVE 4567 0 0' \
    loaded 'PwdChangePasswordA SCRSAVE 0 0 0' loaded 'PwdChangePasswordA SCRSAVE 0 0 0' \
    >"$run/mpr-expected.txt"
diff -u "$run/mpr-expected.txt" "$folder/mpr-calls.txt" ||
    fail "/a did not hand PwdChangePasswordA the key name and the owner window"
cp build-win/mpr-without-change.dll "$folder/MPR.DLL"
: >"$folder/mpr-calls.txt"
password "mpr=n" /a 123
[ "$(cat "$folder/mpr-calls.txt")" = loaded ] || fail "/a did not load the MPR.DLL without the function"
echo "password change: status 0 with wine's MPR.DLL, with none, with and without PwdChangePasswordA"

echo "test-windows: tavrin.scr $(stat -c %s build-win/tavrin.scr) bytes, checked under wine in $((SECONDS - start)) s"
if [ ${#failed[@]} -gt 0 ]; then
    exit 1
fi
