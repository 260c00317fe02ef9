#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures a build of the source tree with -DBUILD_TESTING=OFF, in a clean folder, with the
# packages that only the tests need out of sight (GoogleTest and Google Benchmark to CMake,
# libxtst and libxres to pkg-config, giflib to CMake), then builds the program and the demo
# and runs the demo: someone who only wants to run Tavirune installs none of them.
# Usage: build_without_tests.sh <source dir> <build dir>
set -euo pipefail
source="$1"
build="$2"

rm -rf "$build"
mkdir -p "$build/pkgconfig"
# pkg-config looks only in a folder of links to its usual files, less the tests' libraries. The
# first folder of its search path that has a name wins, as it would for pkg-config itself.
IFS=: read -r -a pc_dirs <<<"$(pkg-config --variable pc_path pkg-config)"
for dir in "${pc_dirs[@]}"; do
    for file in "$dir"/*.pc; do
        [ -e "$file" ] || continue
        name="$(basename "$file")"
        case "$name" in
        xtst.pc | xres.pc | gtest*.pc | gmock*.pc | benchmark*.pc) continue ;;
        esac
        [ -e "$build/pkgconfig/$name" ] || ln -s "$file" "$build/pkgconfig/$name"
    done
done
for hidden in xtst xres; do
    if PKG_CONFIG_LIBDIR="$build/pkgconfig" pkg-config --exists "$hidden"; then
        echo "FAIL: $hidden is still visible to pkg-config"
        exit 1
    fi
done

# No build type: neither optimised nor with debugging information, which is the quickest to
# compile. ccache, when there is one, gives the same objects back the next time.
launchers=()
if command -v ccache >/dev/null; then
    launchers=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
export PKG_CONFIG_LIBDIR="$build/pkgconfig"
unset PKG_CONFIG_PATH
if ! cmake -S "$source" -B "$build" -G Ninja -DBUILD_TESTING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_GIF=ON "${launchers[@]}" >"$build/configure.log" 2>&1; then
    cat "$build/configure.log"
    echo "FAIL: the build without the tests cannot be configured without their packages"
    exit 1
fi
if ! cmake --build "$build" --target tavirune tavirune-demo >"$build/build.log" 2>&1; then
    tail -n 40 "$build/build.log"
    echo "FAIL: the program or the demo does not build without the tests' packages"
    exit 1
fi

# The demo is what scripts/run.sh runs without a display: without giflib it writes the
# screenshots and no film.
if ! "$build/tools/demo/tavirune-demo" "$build/demo" >"$build/demo.log" 2>&1; then
    cat "$build/demo.log"
    echo "FAIL: the demo built without giflib does not run to its end"
    exit 1
fi
for picture in settings.png about.png desktop.png; do
    [ -s "$build/demo/$picture" ] || {
        echo "FAIL: the demo wrote no $picture"
        exit 1
    }
done
if [ -e "$build/demo/tour.gif" ]; then
    echo "FAIL: the demo built without giflib wrote a tour.gif"
    exit 1
fi
echo "The program and the demo build, and the demo runs, without the tests' packages"
