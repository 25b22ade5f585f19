#!/usr/bin/env bash
# Installs every Debian package tavrin needs to build, run, test and benchmark.
# Asks apt only for what is missing, so a second run is quick.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build ccache pkg-config qt6-base-dev libxcb1-dev libxcb-randr0-dev libfontconfig-dev libfreetype-dev libfcft-dev libsdl2-mixer-dev libfluidsynth-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # the locales' date and time formats from the C library (the tests' locales)
  locales-all
  # the portable core also compiled for Windows (the -posix variant has std::thread)
  g++-mingw-w64-x86-64-posix
  # the core's tests built for Windows (gtest from its sources) and run under wine
  googletest wine wine64
  # the Windows installer (makensis)
  nsis
  # the style gates of the test command
  clang-format clang-tidy
  # the .deb: its shared-library dependencies, the hardening flags, its check
  dpkg-dev lintian
  # run: Japanese glyphs, Qt's own dialogs in Japanese, MIDI soundfont
  fonts-ipafont-gothic fonts-ipafont-mincho qt6-translations-l10n timgm6mb-soundfont
  # the Help button's xdg-open; checks of the installed desktop entry and saver description
  xdg-utils desktop-file-utils libxml2-utils
  # the X11 window's tests: the cursor image the server shows over it (XFixes)
  libxcb-xfixes0-dev
  # end-to-end tests and the run command on a machine without a display
  xvfb xauth x11-utils x11-xserver-utils xdotool imagemagick
  # fuzzing: libFuzzer through clang, with its sanitizers
  clang libfuzzer-14-dev
  # end-to-end benchmark: the peer it is measured against (memscroller)
  xscreensaver-data-extra
  # the Windows benchmark: the requests a wine program sends the X server, counted by RECORD
  libxcb-record0-dev
  # profiling a tick: where its time goes (perf record) and its system calls (strace -c)
  linux-perf strace
  # the Wayland front end: the client library, wayland-scanner, the protocol descriptions
  libwayland-dev libwayland-bin wayland-protocols
  # its tests and benchmark: a headless compositor with Xwayland, screenshots, keys,
  # Qt's own Wayland plugin (the settings dialog without X, and the path the native
  # front end is measured against), swayidle (the README's recipe)
  sway grim wtype xwayland qt6-wayland swayidle
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
$sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}"
