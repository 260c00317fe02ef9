#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the X11 tests over and over on a busy machine, to catch tests that pass only when the
# machine is idle: a wait that is too short, a sleep used in place of an event, a race in the
# program. Builds as CI does (a plain build and one with AddressSanitizer and
# UndefinedBehaviorSanitizer), then runs the X11-labelled tests of both builds N times (a
# round) while two CPU-bound processes of its own run beside them.
# Usage: scripts/stress-tests.sh [N]   (default 10)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

rounds="${1:-10}"
if ! [[ "$rounds" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [N]   (N: how many rounds, 1 or more)" >&2
    exit 2
fi

plain="${TAVIRUNE_BUILD_DIR:-$PWD/build}"
asan="${TAVIRUNE_ASAN_BUILD_DIR:-$PWD/build-asan}"
./scripts/setup.sh "$plain" -DTAVIRUNE_WERROR=ON
./scripts/setup.sh "$asan" -DCMAKE_BUILD_TYPE=Debug -DTAVIRUNE_SANITIZE=ON -DTAVIRUNE_BENCH=OFF \
    -DTAVIRUNE_WERROR=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The load: two processes that only spin, as a build beside the tests would.
load=()
stop_load() {
    for pid in "${load[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait "${load[@]}" 2>/dev/null || true
    load=()
}
trap stop_load EXIT
for _ in 1 2; do
    bash -c 'while :; do :; done' &
    load+=("$!")
done

logs="$(mktemp -d "${TMPDIR:-/tmp}/tavirune-stress.XXXXXX")"
passed=0
failed=0
start=$SECONDS
for ((round = 1; round <= rounds; round++)); do
    ok=1
    for build in "$plain" "$asan"; do
        log="$logs/round-$round-$(basename "$build").log"
        if ! ctest --test-dir "$build" -L x11 -j "$(nproc)" --output-on-failure --timeout 300 \
            >"$log" 2>&1; then
            ok=0
            echo "round $round: X11 tests of $(basename "$build") failed (log: $log)"
            grep -E '^\s*[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess aborted)\)' "$log" || true
        fi
    done
    if [ "$ok" -eq 1 ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
    echo "round $round of $rounds: $passed passed, $failed failed ($((SECONDS - start)) s)"
done
stop_load
trap - EXIT

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
