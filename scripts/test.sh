#!/usr/bin/env bash
# Installs what is missing, then runs every gate: the clang-format check,
# the build with warnings as errors, every test, and clang-tidy. Fails when
# any of them fails; a failed format check or test still lets the later
# gates run, so one run shows everything that is wrong.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

failed=()
scripts/check-format.sh || failed+=("clang-format check")
scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@" || failed+=("tests")
scripts/tidy.sh || failed+=("clang-tidy")

if [ ${#failed[@]} -gt 0 ]; then
    printf 'test: failed: %s\n' "${failed[@]}" >&2
    exit 1
fi
