#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) on every project .cpp with the
# compile commands of build/ (scripts/build.sh makes them); any finding fails.
# `scripts/tidy.sh FILE...` checks only those files.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${TAVRIN_TIDY_BUILD:-build}
if [ ! -f "$build/compile_commands.json" ]; then
    echo "tidy: $build/compile_commands.json is missing (run scripts/build.sh first)" >&2
    exit 1
fi

# The program's own folders; moc, uic and rcc output under the build folder is
# generated and left alone.
folders='platform|settings|setup|surface|media|engine|x11|wayland|saver|dialog|tavrin'
if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
        grep -E "^$root/($folders)/.*\.cpp$" | sort -u)
fi

if [ ${#files[@]} -eq 0 ]; then
    echo "tidy: no project sources in $build/compile_commands.json" >&2
    exit 1
fi

# clang-tidy counts the warnings it suppressed in other headers on stderr;
# only findings are worth reading.
printf '%s\0' "${files[@]}" |
    xargs -0 -n 4 -P "${TIDY_JOBS:-$(nproc)}" clang-tidy -p "$build" --quiet --warnings-as-errors='*' \
        --header-filter="^$root/($folders)/" 2> >(grep -v '^[0-9]* warnings\{0,1\} generated\.$' >&2)
