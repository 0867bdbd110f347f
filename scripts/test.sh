#!/usr/bin/env bash
# Installs what is missing, builds, starts a throw-away database server on a
# free port, runs every test, and stops that server again whatever happened.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZAVO_BUILD_DIR:-$root/build}"

"$root/scripts/deps.sh"
ZAVO_BUILD_DIR="$build" "$root/scripts/build.sh"

work="$(mktemp -d "${TMPDIR:-/tmp}/zavo-test.XXXXXX")"
port=""
for _ in $(seq 1 200); do
    candidate=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
        port="$candidate"
        break
    fi
done
[ -n "$port" ] || { echo "no free port found" >&2; exit 1; }

# Everything the tests touch lives in the temporary folder: the database, the
# settings store and the data folder.
export ZAVO_DB_DATADIR="$work/db"
export ZAVO_DB_HOST=127.0.0.1
export ZAVO_DB_PORT="$port"
export ZAVO_DB_USER=root
export ZAVO_DB_PASSWORD="${ZAVO_TEST_DB_PASSWORD:-kqzt}"
export ZAVO_DB_FAST=1
export ZAVO_DB_CTL="$root/scripts/db.sh"
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen

cleanup() {
    "$root/scripts/db.sh" stop >/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

"$root/scripts/db.sh" start
ctest --test-dir "$build" --output-on-failure "$@"
