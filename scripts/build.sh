#!/usr/bin/env bash
# Configures and builds into ./build (or $ZAVO_BUILD_DIR).
#   scripts/build.sh [target...]     (default: everything)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZAVO_BUILD_DIR:-$root/build}"
# ZAVO_CMAKE_ARGS: further cache settings, e.g. -DZAVO_SANITIZE=ON.
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" ${ZAVO_CMAKE_ARGS:-} >/dev/null
targets=()
for t in "$@"; do
    targets+=(--target "$t")
done
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
