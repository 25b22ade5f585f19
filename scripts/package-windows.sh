#!/usr/bin/env bash
# Builds the Windows installer build-win/tavrin-setup.exe: tavrin.scr from
# scripts/build-windows.sh and the help page, packed by NSIS (makensis) from
# packaging/windows/tavrin.nsi with the project's version (CMake's project
# version). Prints the installer's path on its last line.
#   scripts/package-windows.sh            install what is missing, build, package
#   scripts/package-windows.sh --no-deps  the same without asking apt
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = "--no-deps" ] || scripts/install-deps.sh
scripts/build-windows.sh
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win/CMakeCache.txt)
[ -n "$version" ] || { echo "package-windows: no project version in build-win/CMakeCache.txt" >&2; exit 1; }
out="$PWD/build-win/tavrin-setup.exe"
rm -f "$out"
makensis -V2 -WX -DVERSION="$version" -DSCR="$PWD/build-win/tavrin.scr" \
    -DHELP="$PWD/dialog/help/tavrin000.htm" -DOUTFILE="$out" packaging/windows/tavrin.nsi >&2
echo "$out"
