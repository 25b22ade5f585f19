#!/usr/bin/env bash
# Installs what is missing, then configures and builds tavrin in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The "release" preset of CMakePresets.json: RelWithDebInfo, warnings as errors.
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
