#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up and builds Tavirune, then runs it on your X11 display. Without a display it runs the
# demo on the simulated desktop and writes its screenshots instead.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAVIRUNE_BUILD_DIR:-$here/build}"
# Only what building and running need, and only the program (and the demo when it is the one
# to run): the tests' packages and targets are left to scripts/test.sh.
targets=(--target tavirune)
[ -n "${DISPLAY:-}" ] || targets+=(--target tavirune-demo)
"$here/scripts/setup.sh" --run "${targets[@]}" "$build" >&2
if [ -n "${DISPLAY:-}" ] && [ -x "$build/platform/x11/tavirune" ]; then
    exec "$build/platform/x11/tavirune"
fi
out="${TAVIRUNE_DEMO_DIR:-$here/demo-output}"
echo "No X11 display: running the demo on the simulated desktop; pictures go to $out" >&2
exec "$build/tools/demo/tavirune-demo" "$out"
