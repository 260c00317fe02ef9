#!/bin/sh
# SPDX-License-Identifier: MIT
# Measures the X11 host under Xvfb, in a Release build of its own.
#
# traffic: the program's and the server's CPU with the arrow on a one-tick animation against a
#   run that replaces nothing, the bytes sent per frame, the pictures uploaded, and the time
#   from start to the first frame on screen (10 s a case unless seconds is given).
# wakeups: the system calls of each wakeup, counted through ptrace, and the CPU of the program
#   and of the server with nothing replaced, the arrow animated and all seven cursors animated,
#   against a reference client whose animated cursor the server animates by itself, and the
#   CPU of a bare loop that only wakes 20 times a second, the floor of an idle wakeup (20 s a
#   case unless seconds is given).
#
#   scripts/bench-x11.sh [build-dir] [seconds] [traffic|wakeups|all]
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-bench-x11"}
seconds=${2:-}
which=${3:-all}

case "$which" in
    traffic | wakeups | all) ;;
    *) echo "bench-x11: the third argument is traffic, wakeups or all" >&2; exit 2 ;;
esac
command -v Xvfb >/dev/null || { echo "bench-x11: Xvfb is not installed" >&2; exit 1; }
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIRUNE_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target tavirune tavirune_x11_bench tavirune_x11_wakeup_bench
if [ "$which" != wakeups ]; then
    "$build/bench-x11/tavirune_x11_bench" "$build/platform/x11/tavirune" ${seconds:-10}
fi
if [ "$which" = all ]; then
    echo
fi
if [ "$which" != traffic ]; then
    "$build/bench-x11/tavirune_x11_wakeup_bench" "$build/platform/x11/tavirune" ${seconds:-20}
fi
