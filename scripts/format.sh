#!/usr/bin/env bash
# The house style of .clang-format over the project's C++ sources.
#   scripts/format.sh           reformat in place
#   scripts/format.sh --check   change nothing; list what is not formatted, fail if anything
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
"$root/scripts/deps.sh"
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
    if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/zavo-format.$$; then
        grep -o '^[^:]*:[0-9]*:[0-9]*: error' /tmp/zavo-format.$$ | cut -d: -f1 | sort -u | sed 's/^/not formatted: /'
        rm -f /tmp/zavo-format.$$
        echo "run scripts/format.sh to format them" >&2
        exit 1
    fi
    rm -f /tmp/zavo-format.$$
    echo "formatting: ${#files[@]} files as .clang-format says"
else
    clang-format -i "${files[@]}"
fi
