#!/usr/bin/env bash
# Fails, listing the files, when a tracked C++ file differs from what
# clang-format makes of it with the repository's .clang-format.
# `scripts/check-format.sh --fix` reformats those files instead.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc')
[ ${#files[@]} -eq 0 ] && exit 0

# One clang-format for all files; each difference is reported as
# "FILE:LINE:COL: error: code should be clang-formatted".
if report=$(clang-format --style=file --dry-run --Werror "${files[@]}" 2>&1); then
    exit 0
fi
mapfile -t bad < <(grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$report" | cut -d: -f1 | sort -u)
if [ ${#bad[@]} -eq 0 ]; then
    # Not a formatting difference: clang-format itself failed.
    echo "$report" >&2
    exit 1
fi
if [ "${1:-}" = "--fix" ]; then
    clang-format --style=file -i "${bad[@]}"
    printf 'check-format: reformatted %s\n' "${bad[@]}"
    exit 0
fi
echo "check-format: these files are not clang-formatted (scripts/check-format.sh --fix formats them):" >&2
printf '  %s\n' "${bad[@]}" >&2
exit 1
