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
#   scripts/bench.sh attack flood|slowloris [performances]
#                                      grade-to-echo without and during a stranger's attack
#                                      (default 200 performances), and a phone's page answers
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
    "$build/bench/zavo-bench" --attack "$@"
elif [ "${1:-}" = live ]; then
    shift
    "$build/bench/zavo-bench" --live "${1:-200}" "${2:-300}"
else
    "$build/bench/zavo-bench" "$@"
fi
