#!/usr/bin/env bash
# Renders the documentation screenshots into docs/ against a throw-away database.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZAVO_BUILD_DIR:-$root/build}"
"$root/scripts/deps.sh"
ZAVO_BUILD_DIR="$build" "$root/scripts/build.sh" >/dev/null
source "$root/scripts/throwaway-db.sh"
"$build/tools/zavo-screenshots" "$root/docs"
