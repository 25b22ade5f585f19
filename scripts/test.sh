#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
scripts/test-installed.sh
# The whole suite again under ASan and UBSan, then every fuzz target for a
# bounded time on a sanitizer build.
scripts/test-asan.sh
scripts/fuzz.sh
