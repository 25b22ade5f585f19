#!/usr/bin/env bash
# The Windows installer (scripts/package-windows.sh) under wine, in a fresh
# wine prefix of its own on an Xvfb of its own: a silent install puts
# tavrin.scr and its help page in System32, byte for byte, registers the
# uninstaller with Apps & features and leaves another current saver alone;
# the installed saver runs (a preview of no window ends with status 1); the
# silent uninstall removes all of it but leaves that other saver current.
# A silent install with /CURRENT makes tavrin the current saver; its
# uninstall then clears that setting (also when it names tavrin in other
# letter case), removes the saves' lock file and keeps the user's settings
# files beside the saver. Every wine run is bounded by timeout.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
source scripts/xvfb.sh
start=$SECONDS
setup=$(scripts/package-windows.sh --no-deps | tail -n1)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win/CMakeCache.txt)

run=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-winsetup.XXXXXX")
export WINEPREFIX="$run/prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
finish() {
    timeout 30 wineserver -k >/dev/null 2>&1 || true
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$run"
}
trap finish EXIT
start_xvfb 800x600x24
timeout 300 wineboot -i >/dev/null 2>&1
timeout 60 wineserver -w

sys="$WINEPREFIX/drive_c/windows/system32"
uninstaller='C:\Program Files\tavrin\uninstall.exe'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\tavrin'
desktop='HKCU\Control Panel\Desktop'

failed=()
fail() {
    echo "test-windows-installer: FAILED: $*" >&2
    failed+=("$*")
}

# value KEY NAME: the registry value's data, empty when it is not there.
value() {
    { timeout 30 wine reg query "$1" /v "$2" 2>/dev/null || true; } | tr -d '\r' |
        awk -v name="$2" '$1 == name && $2 ~ /^REG_/ { sub(/^ *[^ ]+ +REG_[A-Z_]+ +/, ""); print }'
}
expect_value() { # KEY NAME DATA
    local got
    got=$(value "$1" "$2")
    [ "$got" = "$3" ] || fail "$1 $2 is '$got', not '$3'"
}
# Runs the installer, then the uninstaller, silently; the uninstaller starts
# a copy of itself and returns, so the prefix's server is waited for.
install() {
    timeout 60 wine "$setup" /S "$@" || fail "the installer $* ended with status $?"
    timeout 60 wineserver -w
}
uninstall() {
    timeout 60 wine "$uninstaller" /S || fail "the uninstaller ended with status $?"
    timeout 60 wineserver -w
}
expect_removed() {
    local f
    for f in "$sys/tavrin.scr" "$sys/tavrin000.htm" "$WINEPREFIX/drive_c/Program Files/tavrin"; do
        [ ! -e "$f" ] || fail "uninstall left $f"
    done
    if timeout 30 wine reg query "$uninstall_key" >/dev/null 2>&1; then
        fail "uninstall left $uninstall_key"
    fi
}

# Another saver is current: a silent install without /CURRENT keeps it.
timeout 30 wine reg add "$desktop" /v SCRNSAVE.EXE /d 'C:\windows\system32\other.scr' /f >/dev/null
install
cmp -s build-win/tavrin.scr "$sys/tavrin.scr" || fail "System32 holds no copy of tavrin.scr"
cmp -s dialog/help/tavrin000.htm "$sys/tavrin000.htm" || fail "System32 holds no copy of the help page"
[ -f "$WINEPREFIX/drive_c/Program Files/tavrin/uninstall.exe" ] || fail "no uninstaller"
expect_value "$uninstall_key" DisplayName tavrin
expect_value "$uninstall_key" DisplayVersion "$version"
expect_value "$uninstall_key" Publisher "The tavrin developers"
expect_value "$uninstall_key" UninstallString "\"$uninstaller\""
expect_value "$uninstall_key" QuietUninstallString "\"$uninstaller\" /S"
size=$(value "$uninstall_key" EstimatedSize)
# In KB, as Apps & features shows it: about the saver's size.
[ $((${size:-0})) -ge $(($(stat -c %s build-win/tavrin.scr) / 1024)) ] ||
    fail "EstimatedSize is '$size', less than tavrin.scr"
expect_value "$desktop" SCRNSAVE.EXE 'C:\windows\system32\other.scr'

# The installed saver runs: a preview of a window that does not exist.
status=0
timeout 30 wine 'C:\windows\system32\tavrin.scr' /p 1234567 2>"$run/stderr" || status=$?
[ "$status" = 1 ] || fail "the installed tavrin.scr /p of no window ended with status $status, not 1"
grep -q 'does not exist' "$run/stderr" || fail "the installed tavrin.scr said nothing of the missing window"

uninstall
expect_removed
expect_value "$desktop" SCRNSAVE.EXE 'C:\windows\system32\other.scr'

# Made the current saver; the user's settings survive the uninstall.
install /CURRENT
expect_value "$desktop" SCRNSAVE.EXE 'C:\windows\system32\tavrin.scr'
expect_value "$desktop" ScreenSaveActive 1
printf '[Etc]\r\nInterval=250\r\n' >"$sys/tavrin.ini"
printf 'テキスト\r\n' >"$sys/tavrin.T"
: >"$sys/.tavrin-save.lock"
cp "$sys/tavrin.ini" "$sys/tavrin.T" "$run/"
# The setting as another program may have written it.
timeout 30 wine reg add "$desktop" /v SCRNSAVE.EXE /d 'C:\WINDOWS\SYSTEM32\TAVRIN.SCR' /f >/dev/null
uninstall
expect_removed
[ -z "$(value "$desktop" SCRNSAVE.EXE)" ] || fail "uninstall left tavrin the current saver"
expect_value "$desktop" ScreenSaveActive 0
cmp -s "$run/tavrin.ini" "$sys/tavrin.ini" || fail "uninstall did not keep tavrin.ini"
cmp -s "$run/tavrin.T" "$sys/tavrin.T" || fail "uninstall did not keep tavrin.T"
[ ! -e "$sys/.tavrin-save.lock" ] || fail "uninstall left the saves' lock file"

echo "test-windows-installer: $(stat -c %s "$setup") bytes, checked under wine in $((SECONDS - start)) s"
if [ ${#failed[@]} -gt 0 ]; then
    exit 1
fi
