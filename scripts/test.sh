#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and runs every test of Tavirune (platform, program, resources, pictures, X11).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAVIRUNE_BUILD_DIR:-$here/build}"
"$here/scripts/setup.sh" "$build" "$@"
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure --timeout 300
