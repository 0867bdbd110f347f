# Sourced by test.sh and screenshots.sh: a throw-away MariaDB on a free port in
# a temporary folder, with the settings store and data folders there too.
# Everything is removed when the sourcing script exits.

throwaway_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
throwaway_work="$(mktemp -d "${TMPDIR:-/tmp}/zavo-test.XXXXXX")"
throwaway_port=""
for _ in $(seq 1 200); do
    candidate=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
        throwaway_port="$candidate"
        break
    fi
done
[ -n "$throwaway_port" ] || { echo "no free port found" >&2; exit 1; }

export ZAVO_DB_DATADIR="$throwaway_work/db"
export ZAVO_DB_HOST=127.0.0.1
export ZAVO_DB_PORT="$throwaway_port"
export ZAVO_DB_USER=root
export ZAVO_DB_PASSWORD="${ZAVO_TEST_DB_PASSWORD:-kqzt}"
export ZAVO_DB_FAST=1
export ZAVO_DB_CTL="$throwaway_root/scripts/db.sh"
export XDG_CONFIG_HOME="$throwaway_work/config"
export XDG_DATA_HOME="$throwaway_work/data"
export XDG_RUNTIME_DIR="$throwaway_work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen

throwaway_cleanup() {
    "$throwaway_root/scripts/db.sh" stop >/dev/null || true
    rm -rf "$throwaway_work"
}
trap throwaway_cleanup EXIT

"$throwaway_root/scripts/db.sh" start
