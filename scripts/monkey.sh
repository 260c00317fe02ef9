#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The long monkey: random use of the program on the simulated desktop, under AddressSanitizer
# and its leak checker, for many ticks of virtual time and several seeds.
#   scripts/monkey.sh [runs] [ticks]       (defaults: 5 runs of 100000 ticks)
# TAVIRUNE_MONKEY_SEED=N replays one run; the seed of every run is printed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAVIRUNE_BUILD_DIR:-$here/build-asan}"
runs="${1:-5}"
ticks="${2:-100000}"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVIRUNE_SANITIZE=ON \
    -DTAVIRUNE_BENCH=OFF >/dev/null
cmake --build "$build" --target program_tests

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TAVIRUNE_MONKEY_TICKS="$ticks"
for ((i = 1; i <= runs; i++)); do
    start=$SECONDS
    "$build/tests/program_tests" --gtest_filter='Monkey.*' --gtest_brief=1
    echo "run $i of $runs: $((SECONDS - start)) s"
done
