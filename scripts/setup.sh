#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what Tavirune needs on Debian, then configures and builds it.
# Usage: scripts/setup.sh [--run] [--target NAME]... [build-dir] [extra cmake arguments...]
#   By default it installs everything the tests need and builds everything, the tests included.
#   --run: only what building and running the program need, and a build without the tests
#   (-DBUILD_TESTING=OFF).
#   --target NAME: builds that target (and what it needs) instead of everything; may be repeated.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode=tests
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
    --run)
        mode=run
        shift
        ;;
    --target)
        targets+=(--target "${2:?scripts/setup.sh: --target needs a name}")
        shift 2
        ;;
    *) break ;;
    esac
done
build="${1:-$here/build}"
shift || true

# Building and running: the compiler and build tools, the libraries of the platform (PNG,
# FreeType, Fontconfig and the fonts it looks up by name), the X11 host's libraries, and giflib
# for the demo's film.
run_packages=(
    cmake ninja-build g++ pkg-config
    libpng-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-dejavu-extra libgif-dev
    libx11-dev libx11-xcb-dev libxcb1-dev libxfixes-dev libxcursor-dev libxi-dev libxrender-dev
)
# The tests add GoogleTest and Google Benchmark, libxtst and libxres for the X11 test kit, the
# real X server, window managers, toolkits, desktop tools and compositors they run against, the
# Debian tools of the package test, and clang for the fuzzer.
test_packages=(
    libgtest-dev googletest libbenchmark-dev
    libxtst-dev
    xvfb x11-xserver-utils dmz-cursor-theme desktop-file-utils openbox i3-wm
    clang libclang-rt-14-dev
    xterm x11-apps twm python3-gi gir1.2-gtk-3.0 gir1.2-gtk-4.0 python3-pyqt5
    dpkg-dev groff-base
    libxres-dev
    dconf-service dconf-cli gsettings-desktop-schemas dbus libglib2.0-bin sway grim python3
    util-linux libwayland-dev plasma-wayland-protocols
    # KDE needs it, and it goes in first: xterm's recommended luit would stand in its way.
    x11-utils
)
# The real compositors of the Wayland tests (tests/wayland), with what they depend on: their
# recommended packages would bring a whole desktop (about 1700 packages in all with them,
# about 1000 without). A fresh Debian 12 with this list was tried: every test passes.
compositor_packages=(
    gnome-shell adwaita-icon-theme libgl1-mesa-dri
    kwin-wayland plasma-workspace libkf5config-bin breeze-cursor-theme
    # The programs of the KWin tests: Xwayland, and Qt 5 and Qt 6 on Wayland itself.
    xwayland qtwayland5 python3-pyqt6 qt6-wayland
)
# What the package test checks the packages with, as a distribution's packager does: lintian,
# hardening-check (devscripts), appstreamcli with its compose addon, rpmbuild and rpmlint.
package_check_packages=(
    lintian devscripts appstream appstream-compose rpm rpmlint
)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
updated=no
# install_missing [apt-get options...] -- packages...
install_missing() {
    local options=()
    while [ "$1" != "--" ]; do
        options+=("$1")
        shift
    done
    shift
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ "${#missing[@]}" -gt 0 ] || return 0
    echo "Installing: ${missing[*]}"
    if [ "$updated" = no ]; then
        "${sudo_cmd[@]}" apt-get update -qq
        updated=yes
    fi
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${options[@]}" "${missing[@]}"
}
# The packages of building and running go in the same way for both, so that scripts/test.sh
# after scripts/run.sh installs what scripts/test.sh alone would.
install_missing --no-install-recommends -- "${run_packages[@]}"
if [ "$mode" = run ]; then
    set -- -DBUILD_TESTING=OFF "$@"
else
    # The cursor themes of the tests come with a claim on the machine's default cursor theme
    # (the x-cursor-theme alternative: breeze's has the highest priority). A machine that had a
    # default keeps it: one that the installs changed is set back.
    cursor_default() { update-alternatives --query x-cursor-theme 2>/dev/null | sed -n 's/^Value: //p'; }
    default_before="$(cursor_default)"
    install_missing -- "${test_packages[@]}"
    install_missing --no-install-recommends -- "${compositor_packages[@]}"
    install_missing --no-install-recommends -- "${package_check_packages[@]}"
    if [ -n "$default_before" ] && [ "$(cursor_default)" != "$default_before" ]; then
        echo "The installs changed the default cursor theme: setting it back to $default_before"
        "${sudo_cmd[@]}" update-alternatives --set x-cursor-theme "$default_before"
    fi
    # A build folder that was set up without the tests gets them back.
    set -- -DBUILD_TESTING=ON "$@"
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
