#!/usr/bin/env bash
# Builds the .deb for an install to /usr, the way a Debian package is built:
# Release with warnings as errors and Debian's hardening flags, in build-deb/.
# Then checks it with lintian, which must report no error and no warning.
# Prints the package's path on its last line.
#   scripts/package.sh            install what is missing, build, package, check
#   scripts/package.sh --no-deps  the same without asking apt (already installed)
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = "--no-deps" ] || scripts/install-deps.sh

# Debian's compiler and linker flags with every hardening feature
# (fortified functions, stack protector, read-only relocations, bind now).
# CMake reads CFLAGS, CXXFLAGS and LDFLAGS; the preprocessor's go with them.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CFLAGS="$CPPFLAGS $CFLAGS" CXXFLAGS="$CPPFLAGS $CXXFLAGS"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=true
flags="$CXXFLAGS | $LDFLAGS"
if [ "$(cat build-deb/.flags 2>/dev/null)" != "$flags" ]; then
  rm -rf build-deb
  mkdir -p build-deb
  echo "$flags" >build-deb/.flags
fi
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DTAVRIN_WERROR=ON -DTAVRIN_BUILD_TESTS=OFF -DTAVRIN_BUILD_BENCH=OFF >/dev/null
cmake --build build-deb -j"$(nproc)"
rm -f build-deb/tavrin_*.deb
(cd build-deb && cpack -G DEB >/dev/null)
deb=$(ls build-deb/tavrin_*.deb)

# --fail-on warning: an error or a warning fails; informational tags do not.
lintian --fail-on error,warning --tag-display-limit 0 "$deb"
echo "$deb"
