#!/usr/bin/env bash
# Installs the test build (build/, made by scripts/build.sh) to a temporary
# prefix, checks the installed desktop entry and saver description, and runs
# the hosted end-to-end test against the installed executable: settings
# saved by the installed dialog under a temporary XDG_CONFIG_HOME, drawn by
# the saver a host starts. An installed tavrin recognises itself by its
# layout, so any prefix given at install time works.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-prefix.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install build --prefix "$prefix" >/dev/null

desktop-file-validate "$prefix/share/applications/tavrin-settings.desktop"
xmllint --noout "$prefix/share/xscreensaver/config/tavrin.xml"
test -x "$prefix/libexec/xsecurelock/saver_tavrin"
gzip -t "$prefix/share/man/man6/tavrin.6.gz"
gzip -t "$prefix/share/doc/tavrin/changelog.gz"
test -s "$prefix/share/doc/tavrin/copyright"
test -s "$prefix/share/doc/tavrin/README.md"
cmp "$prefix/etc/xdg/tavrin/tavrin.ini" packaging/tavrin.ini
test -s "$prefix/share/tavrin/tavrin000.htm"
"$prefix/bin/tavrin" --version >/dev/null
# The sound libraries are the module's alone: a run without music maps none.
sound_modules=("$prefix"/lib*/tavrin/tavrin-sound.so)
test -f "${sound_modules[0]}"
if ldd "$prefix/bin/tavrin" | grep -E 'SDL2|fluidsynth'; then
  echo "test-installed: the executable links a sound library" >&2
  exit 1
fi
# Saver runs load no toolkit: the executable links no Qt library at all,
# directly or through another library (Qt is the dialog module's alone).
if ! linked=$(ldd "$prefix/bin/tavrin"); then
  echo "test-installed: ldd cannot read the installed executable" >&2
  exit 1
fi
if grep -E 'libQt' <<<"$linked"; then
  echo "test-installed: the executable links Qt (above); saver runs must load no Qt" >&2
  exit 1
fi
# The settings dialog is its module's alone, beside the sound module: the
# executable holds none of it (Qt's Japanese texts are loaded by the dialog
# only).
test -f "$(dirname "${sound_modules[0]}")/tavrin-dialog.so"
if grep -q qtbase_ja "$prefix/bin/tavrin"; then
  echo "test-installed: the executable holds the settings dialog's start" >&2
  exit 1
fi

TAVRIN_INSTALLED_EXE="$prefix/bin/tavrin" \
TAVRIN_INSTALLED_SAVER="$prefix/libexec/xsecurelock/saver_tavrin" \
LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_FONTDIR=/usr/share/fonts \
  tests/run-xvfb.sh build/tests/e2e/SaverE2ETest --gtest_filter='InstalledSaverE2E.*'
