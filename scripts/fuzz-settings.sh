#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the settings file fuzzer with clang in build-fuzz and runs it for a bounded time.
# Usage: scripts/fuzz-settings.sh [seconds]   (default 60; BUILD_DIR overrides the build
# directory). Exits 0 when no input failed.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-60}"

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTAVIRUNE_SANITIZE=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
    -DTAVIRUNE_BENCH=OFF -DTAVIRUNE_X11=OFF
ninja -C "$build" -j2 settings_fuzzer

# A few seeds: the empty file, a short one, a full record and one past the catalogue.
corpus="$build/fuzz/settings-corpus"
mkdir -p "$corpus"
printf '' > "$corpus/empty"
printf '\005\000\015' > "$corpus/short"
printf '\015\000\000\000\012\000\032\000\045\000\000\000\003\000' > "$corpus/record"
printf '\046\000\377\377\000\200\001\000\002\000\003\000\004\000\005\000' > "$corpus/long"

cd "$build/fuzz"
exec ./settings_fuzzer -max_total_time="$seconds" -max_len=64 "$corpus"
