#!/usr/bin/env bash
# Installs what is missing, then runs every gate: the clang-format check,
# the build with warnings as errors, the core built without Qt and for
# Windows (check-core.sh), the core's tests built for Windows and run under
# wine (test-windows-core.sh), tavrin.scr built for Windows and run under
# wine on Xvfb (test-windows.sh), the Windows installer built and its install
# and uninstall checked under wine (test-windows-installer.sh), every test (also against the installed
# layout), the .deb with its lintian check, the README's pictures (made
# again into docs/screenshots/), clang-tidy, the whole suite again under ASan
# and UBSan, and every fuzz target for a bounded time on a sanitizer build. Fails when any of them
# fails; a failed gate other than the build still lets the later ones run, so
# one run shows everything that is wrong.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

failed=()
scripts/check-format.sh || failed+=("clang-format check")
scripts/build.sh
timeout 600 scripts/check-core.sh || failed+=("core without Qt, and for Windows")
timeout 900 scripts/test-windows-core.sh || failed+=("core tests on Windows (wine)")
timeout 300 scripts/test-windows.sh || failed+=("tavrin.scr under wine")
timeout 300 scripts/test-windows-installer.sh || failed+=("Windows installer under wine")
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@" || failed+=("tests")
scripts/test-installed.sh || failed+=("installed tests")
timeout 900 scripts/package.sh --no-deps || failed+=("package (lintian)")
timeout 180 scripts/screenshots.sh || failed+=("screenshots")
scripts/tidy.sh || failed+=("clang-tidy")
scripts/test-asan.sh || failed+=("sanitizer tests")
scripts/fuzz.sh || failed+=("fuzzing")

if [ ${#failed[@]} -gt 0 ]; then
    printf 'test: failed: %s\n' "${failed[@]}" >&2
    exit 1
fi
