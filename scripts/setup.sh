#!/usr/bin/env bash
# Installs what Tavirune needs to build, test and run on Debian, then configures and builds it.
# Usage: scripts/setup.sh [build-dir] [extra cmake arguments...]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
shift || true

packages=(
    cmake ninja-build g++ pkg-config
    libgtest-dev googletest libbenchmark-dev
    libpng-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-dejavu-extra libgif-dev
    libx11-dev libx11-xcb-dev libxcb1-dev libxfixes-dev libxcursor-dev libxi-dev libxrender-dev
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
install_missing -- "${packages[@]}"
install_missing --no-install-recommends -- "${compositor_packages[@]}"
install_missing --no-install-recommends -- "${package_check_packages[@]}"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
