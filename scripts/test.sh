#!/usr/bin/env bash
# Installs what is missing, builds, starts a throw-away database server on a
# free port, runs every test, and stops that server again whatever happened.
# Extra arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZAVO_BUILD_DIR:-$root/build}"

"$root/scripts/deps.sh"
ZAVO_BUILD_DIR="$build" "$root/scripts/build.sh"

# The database, the settings store and the data folders of the tests all live
# in a temporary folder that is removed afterwards.
source "$root/scripts/throwaway-db.sh"
ctest --test-dir "$build" --output-on-failure "$@"
