#!/usr/bin/env bash
# Installs what is missing, builds, starts a throw-away database server on a
# free port, runs every test, and stops that server again whatever happened.
#   scripts/test.sh [--sanitize] [--repeat N] [--busy] [ctest arguments...]
#     --sanitize   the whole suite built with AddressSanitizer and
#                  UndefinedBehaviorSanitizer, in its own build folder
#     --repeat N   the whole suite N times in a row, stopping at the first failure
#     --busy       every core kept busy by another process meanwhile
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZAVO_BUILD_DIR:-$root/build}"

sanitize=0
repeat=1
busy=0
ctest_args=()
while [ $# -gt 0 ]; do
    case "$1" in
    --sanitize) sanitize=1 ;;
    --busy) busy=1 ;;
    --repeat)
        shift
        repeat="${1:?--repeat needs a number}"
        ;;
    *) ctest_args+=("$1") ;;
    esac
    shift
done

cmake_args=()
if [ "$sanitize" = 1 ]; then
    build="${build}-sanitize"
    cmake_args+=(-DZAVO_SANITIZE=address)
    # Leaks of the libraries underneath (Qt's plugins, the database client,
    # fontconfig) are theirs; a fault in our code still stops the test.
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0"
    export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi

"$root/scripts/deps.sh"
ZAVO_BUILD_DIR="$build" ZAVO_CMAKE_ARGS="${cmake_args[*]:-}" "$root/scripts/build.sh"

# The database, the settings store and the data folders of the tests all live
# in a temporary folder that is removed afterwards.
source "$root/scripts/throwaway-db.sh"

if [ "$busy" = 1 ]; then
    busy_pids=()
    for _ in $(seq 1 "$(nproc)"); do
        (while :; do :; done) &
        busy_pids+=($!)
    done
    trap 'kill "${busy_pids[@]}" 2>/dev/null || true; throwaway_cleanup' EXIT
fi

if [ "$repeat" = 1 ]; then
    ctest --test-dir "$build" --output-on-failure "${ctest_args[@]}"
    exit $?
fi
for run in $(seq 1 "$repeat"); do
    if ! ctest --test-dir "$build" --output-on-failure "${ctest_args[@]}"; then
        echo "The suite failed on run $run of $repeat." >&2
        exit 1
    fi
    echo "Run $run of $repeat passed."
done
echo "The suite passed $repeat runs in a row$([ "$busy" = 1 ] && echo " with every core kept busy")."
