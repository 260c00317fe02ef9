#!/bin/sh
# Measures the X11 host under Xvfb: the program's and the server's CPU with the arrow on a
# one-tick animation against a run that replaces nothing, the bytes sent per frame, the
# pictures uploaded, and the time from start to the first frame on screen.
#
#   scripts/bench-x11.sh [build-dir] [seconds]
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-bench-x11"}
seconds=${2:-10}

command -v Xvfb >/dev/null || { echo "bench-x11: Xvfb is not installed" >&2; exit 1; }
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIRUNE_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target tavirune tavirune_x11_bench
"$build/bench-x11/tavirune_x11_bench" "$build/platform/x11/tavirune" "$seconds"
