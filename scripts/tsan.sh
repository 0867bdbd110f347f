#!/usr/bin/env bash
# The results page's threads under ThreadSanitizer: builds the results page's
# test into its own folder and runs it against a throw-away database.
#   scripts/tsan.sh [ctest arguments...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZAVO_BUILD_DIR:-$root/build}-tsan"

"$root/scripts/deps.sh"
ZAVO_BUILD_DIR="$build" ZAVO_CMAKE_ARGS="-DZAVO_SANITIZE=thread" "$root/scripts/build.sh" tst_liveresults
source "$root/scripts/throwaway-db.sh"
# Qt's and the database client's own code is not instrumented: what they do
# inside is listed in scripts/tsan.supp; a race in ours still stops the test.
# Qt's own event loop rather than glib's, which it cannot see into either.
export QT_NO_GLIB=1
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp"
ctest --test-dir "$build" --output-on-failure -R '^tst_liveresults$' "$@"
