#!/usr/bin/env bash
# Installs tavrin to a temporary prefix, checks the installed desktop entry
# and saver description, and runs the hosted end-to-end test against the
# installed executable: settings saved by the installed dialog under a
# temporary XDG_CONFIG_HOME, drawn by the saver a host starts. Needs the
# test build in build/ (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
work="$PWD/build/installed"
prefix="$work/prefix"
# An installed tavrin knows itself by its bin folder, fixed when it is built,
# so the copy to install is built in a tree of its own for this prefix.
# ccache serves the sources the test build already compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=true
cmake -S . -B "$work/tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_WERROR=ON \
  -DTAVRIN_BUILD_TESTS=OFF -DTAVRIN_BUILD_BENCH=OFF -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$work/tree" -j"$(nproc)" --target tavrin
rm -rf "$prefix"
cmake --install "$work/tree" >/dev/null
trap 'rm -rf "$prefix"' EXIT

desktop-file-validate "$prefix/share/applications/tavrin-settings.desktop"
xmllint --noout "$prefix/share/xscreensaver/config/tavrin.xml"
test -x "$prefix/libexec/xsecurelock/saver_tavrin"
gzip -t "$prefix/share/man/man6/tavrin.6.gz"
gzip -t "$prefix/share/doc/tavrin/changelog.gz"
test -s "$prefix/share/doc/tavrin/copyright"
cmp "$prefix/etc/xdg/tavrin/tavrin.ini" packaging/tavrin.ini
test -s "$prefix/share/doc/tavrin/tavrin000.htm"
"$prefix/bin/tavrin" --version >/dev/null

TAVRIN_INSTALLED_EXE="$prefix/bin/tavrin" \
TAVRIN_INSTALLED_SAVER="$prefix/libexec/xsecurelock/saver_tavrin" \
LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_FONTDIR=/usr/share/fonts \
  tests/run-xvfb.sh build/tests/e2e/SaverE2ETest --gtest_filter='InstalledSaverE2E.*'
