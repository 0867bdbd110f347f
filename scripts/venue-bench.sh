#!/usr/bin/env bash
# A venue on one machine for the benchmark: four courts, each with its own
# database and court program (seven simulated judges), replicated to the
# results office. Called by `scripts/bench.sh office` with the build folder,
# the seconds to run and, optionally, a PNG file for a picture of the office
# page near the end of the run; everything lives in a temporary folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"
seconds="$2"
picture="${3:-}"
# For a picture the grades stay on show a while, as on a real day; measured, they do not.
hold=0
[ -n "$picture" ] && hold=2500
work="$(mktemp -d "${TMPDIR:-/tmp}/zavo-venue.XXXXXX")"
courts=(1 2 3 4)
declare -A port
office_pid=""

free_port() {
    local candidate
    for _ in $(seq 1 200); do
        candidate=$((20000 + RANDOM % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
            echo "$candidate"
            return 0
        fi
    done
    return 1
}

court() {
    local n="$1"
    shift
    ZAVO_DB_DATADIR="$work/court$n" ZAVO_DB_HOST=127.0.0.1 ZAVO_DB_PORT="${port[$n]}" ZAVO_DB_USER=root \
        ZAVO_DB_PASSWORD="court$n-root" ZAVO_COURT="$n" ZAVO_DB_FAST="${ZAVO_DB_FAST:-1}" \
        XDG_CONFIG_HOME="$work/config" "$@"
}

export ZAVO_OFFICE_DATADIR="$work/office"
ZAVO_OFFICE_PORT="$(free_port)"
export ZAVO_OFFICE_PORT

finish() {
    [ -n "$office_pid" ] && kill "$office_pid" 2>/dev/null || true
    "$root/scripts/office.sh" stop >/dev/null 2>&1 || true
    for n in "${courts[@]}"; do
        [ -n "${port[$n]:-}" ] && court "$n" "$root/scripts/db.sh" stop >/dev/null 2>&1 || true
    done
    rm -rf "$work"
}
trap finish EXIT

for n in "${courts[@]}"; do
    port[$n]="$(free_port)"
    court "$n" "$root/scripts/db.sh" start >/dev/null
    ZAVO_REPL_PASSWORD="repl$n" court "$n" "$root/scripts/db.sh" replication-user >/dev/null
done
"$root/scripts/office.sh" start >/dev/null
for n in "${courts[@]}"; do
    ZAVO_REPL_PASSWORD="repl$n" "$root/scripts/office.sh" add-court "$n" 127.0.0.1 "${port[$n]}" >/dev/null
done
"$build/zavo-office" --port 0 >"$work/office.log" 2>&1 &
office_pid=$!
for _ in $(seq 1 100); do
    grep -q "port [0-9]" "$work/office.log" && break
    sleep 0.1
done
page_port="$(sed -n 's/.*results page on .* port \([0-9]*\).*/\1/p' "$work/office.log" | head -n 1)"

run_courts() {
    local pids=()
    for n in "${courts[@]}"; do
        court "$n" "$build/bench/zavo-courtload" --court "$n" --seconds "$1" --pace-ms 200 --hold-ms "$hold" \
            >"$work/load$n.txt" 2>"$work/load$n.err" &
        pids+=($!)
    done
    local failed=0
    for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
    [ "$failed" = 0 ] || { tail -n 3 "$work"/load*.err >&2; return 1; }
    for n in "${courts[@]}"; do cat "$work/load$n.txt"; done
}

office_args=(--page "$page_port" --seconds "$seconds" --streams 200)
for n in "${courts[@]}"; do office_args+=(--court "$n:${port[$n]}:court$n-root"); done

echo "== four courts judging, the office replicating, 200 phones on the office page"
"$build/bench/zavo-officebench" "${office_args[@]}" >"$work/office.txt" 2>/dev/null &
bench_pid=$!
if [ -n "$picture" ]; then
    # Four courts in a row as the office's wide screen shows them.
    (sleep "$((seconds / 2))" && chromium --headless --no-sandbox --disable-gpu --hide-scrollbars \
        --window-size=1600,1500 --virtual-time-budget=4000 --screenshot="$(realpath -m "$picture")" \
        "http://127.0.0.1:$page_port/" >/dev/null 2>&1) &
fi
run_courts "$seconds"
wait "$bench_pid"
cat "$work/office.txt"

echo "== the same courts with the office server down"
"$root/scripts/office.sh" stop >/dev/null
run_courts "$((seconds / 2))"
started=$(date +%s.%N)
"$root/scripts/office.sh" start >/dev/null
# Caught up when the office holds every court's last change.
office_sql() { mariadb --no-defaults --protocol=socket --socket="$ZAVO_OFFICE_DATADIR/mysqld.sock" -u"$(id -un)" -N -e "$1"; }
for _ in $(seq 1 1200); do
    behind=0
    for n in "${courts[@]}"; do
        own="$(MYSQL_PWD="court$n-root" mariadb --no-defaults -h127.0.0.1 -P"${port[$n]}" -uroot -N \
            -e "SELECT @@gtid_binlog_pos" | tr ',' '\n' | grep "^$n-")"
        office_sql "SELECT @@gtid_slave_pos" | tr ',' '\n' | grep -qx "$own" || behind=1
    done
    [ "$behind" = 0 ] && break
    sleep 0.1
done
echo "office back up: caught up with all four courts in $(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s (server start included)"
"$root/scripts/office.sh" status | sed 's/^/  /'
