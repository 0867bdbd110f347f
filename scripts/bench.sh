#!/usr/bin/env bash
# Runs the competition benchmark against a throw-away database.
#   scripts/bench.sh [performances]    (default 300) a court without a window: grade-to-echo, memory
#   scripts/bench.sh --day [--system cutoff|sbs|flags] [--runs N] [count]
#                                      a whole day through the shown console of that system
#                                      (default cutoff): 20 000 earlier performances, then count
#                                      (default 3000) performances or flag bouts; one summary
#                                      line against the targets. --runs N: N days, each in a
#                                      fresh process on a fresh database, judged on the medians
#   scripts/bench.sh peers [count]     server memory with peers that never read (default 50)
#   scripts/bench.sh attack [flood|slowloris|grades|joins|registrations|halfframes] [performances]
#                                      grade-to-echo without and during a stranger's attack
#                                      (default 200 performances), and a phone's page answers;
#                                      without a kind, the terminal port's four floods one after another
#   scripts/bench.sh office [seconds] [picture.png]
#                                      four courts (each its own database and court program, seven
#                                      judges) replicated to the results office for `seconds`
#                                      (default 60): office lag and the office page's latency with
#                                      200 event streams; then the courts alone with the office
#                                      server down, and the time the office takes to catch up
#   scripts/bench.sh binlog [performances]
#                                      grade-to-echo against the floor on a durable court
#                                      database without and with the binary log
#   scripts/bench.sh live [clients] [performances]
#                                      grade-to-echo without and with phones holding the results
#                                      page's event stream (default 200 clients, 300 performances)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZAVO_BUILD_DIR:-$root/build}"
"$root/scripts/deps.sh"
ZAVO_BUILD_DIR="$build" "$root/scripts/build.sh" >/dev/null
source "$root/scripts/throwaway-db.sh" >/dev/null
if [ "${1:-}" = peers ]; then
    shift
    "$build/bench/zavo-peers" "$@"
elif [ "${1:-}" = --day ]; then
    shift
    "$build/bench/zavo-daybench" "$@"
elif [ "${1:-}" = attack ]; then
    shift
    case "${1:-}" in
    "" | [0-9]*)
        for kind in grades joins registrations halfframes; do
            # Each on a fresh database: the same lists again would add nobody.
            "$root/scripts/db.sh" stop >/dev/null
            rm -rf "$ZAVO_DB_DATADIR"
            "$root/scripts/db.sh" start >/dev/null
            echo "== $kind"
            "$build/bench/zavo-bench" --attack "$kind" "$@" | grep -E "^(without|during|grade-to-echo|judges|terminals)"
        done
        ;;
    *) "$build/bench/zavo-bench" --attack "$@" ;;
    esac
elif [ "${1:-}" = office ]; then
    "$root/scripts/venue-bench.sh" "$build" "${2:-60}" "${3:-}"
elif [ "${1:-}" = binlog ]; then
    for binlog in 0 1; do
        # The court's own settings, durable: each commit reaches the disk (and the log).
        "$root/scripts/db.sh" stop >/dev/null
        rm -rf "$ZAVO_DB_DATADIR"
        ZAVO_DB_FAST=0 ZAVO_DB_BINLOG=$binlog "$root/scripts/db.sh" start >/dev/null
        echo "binary log $([ $binlog = 1 ] && echo on || echo off):"
        "$build/bench/zavo-bench" "${2:-300}" | grep -E "latency|floor|ratio"
    done
elif [ "${1:-}" = live ]; then
    shift
    "$build/bench/zavo-bench" --live "${1:-200}" "${2:-300}"
else
    "$build/bench/zavo-bench" "$@"
fi
