#!/usr/bin/env bash
# The Debian package of a build: made by CPack, then its control fields, its file list and the
# files themselves checked (menu entry, icon sizes, manual page, a stripped executable).
# Usage: package_test.sh <build dir> <version>. Exits 77 (skipped) without the Debian tools.
set -euo pipefail
build="$1"
version="$2"

for tool in cpack dpkg dpkg-deb dpkg-shlibdeps desktop-file-validate groff readelf; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
expect_equal() {
    if [ "$2" != "$3" ]; then
        fail "$1: expected '$2', got '$3'"
    fi
}

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack"
    exit 1
fi
arch="$(dpkg --print-architecture)"
deb="$work/tavirune_${version}-1_${arch}.deb"
if [ ! -f "$deb" ]; then
    ls "$work"
    echo "FAIL: no $deb"
    exit 1
fi
dpkg-deb --info "$deb"

# Control fields.
field() { dpkg-deb --field "$deb" "$1"; }
expect_equal Package tavirune "$(field Package)"
expect_equal Version "${version}-1" "$(field Version)"
expect_equal Architecture "$arch" "$(field Architecture)"
expect_equal Section x11 "$(field Section)"
expect_equal Priority optional "$(field Priority)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is no 'name <address>'"
expect_equal "Description synopsis" "animated pictures for the desktop's standard cursors" \
    "$(field Description | head -n 1)"
[ "$(field Description | wc -l)" -gt 3 ] || fail "Description has no long text"
# Every library the executable links by name, found by dpkg-shlibdeps, and the fonts that are
# looked up at run time; nothing from a build.
depends="$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')"
for package in libc6 libstdc++6 libx11-6 libxfixes3 libxcursor1 libxi6 libxrender1 \
    libfreetype6 libfontconfig1 fonts-dejavu-core fonts-dejavu-extra; do
    grep -qx "$package" <<<"$depends" || fail "Depends lacks $package: $(field Depends)"
done
if grep -E -- '-dev$|^cmake$|^g\+\+' <<<"$depends"; then
    fail "Depends names build tools"
fi
field Depends | grep -q 'libc6 (>= ' || fail "no versioned libc6 dependency: shlibdeps did not run"

# The files, with their owners and modes; directories are left out.
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $1, $2, $6}' | sort >"$work/files"
sort >"$work/expected" <<'LIST'
-rwxr-xr-x root/root ./usr/bin/tavirune
-rw-r--r-- root/root ./usr/share/applications/tavirune.desktop
-rw-r--r-- root/root ./usr/share/icons/hicolor/32x32/apps/tavirune.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/64x64/apps/tavirune.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/128x128/apps/tavirune.png
-rw-r--r-- root/root ./usr/share/man/man1/tavirune.1.gz
LIST
diff -u "$work/expected" "$work/files" || fail "the package's files differ from the list"

# The files themselves.
root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/tavirune.desktop" ||
    fail "the menu entry is not valid"
grep -qx 'StartupWMClass=TaviRune' "$root/usr/share/applications/tavirune.desktop" ||
    fail "the menu entry's StartupWMClass is not the windows' class"
for size in 32 64 128; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/tavirune.png"
    # The PNG signature, then IHDR's width and height as big-endian 32-bit numbers.
    header="$(od -An -tx1 -N24 "$png" | tr -d ' \n')"
    expect_equal "PNG signature of the ${size}px icon" 89504e470d0a1a0a "${header:0:16}"
    expect_equal "width of the ${size}px icon" "$size" "$((16#${header:32:8}))"
    expect_equal "height of the ${size}px icon" "$size" "$((16#${header:40:8}))"
done
warnings="$(zcat "$root/usr/share/man/man1/tavirune.1.gz" | groff -man -ww -z 2>&1)"
expect_equal "groff warnings on the manual page" "" "$warnings"
zcat "$root/usr/share/man/man1/tavirune.1.gz" | grep -q "^\.TH TAVIRUNE 1 .*\"Tavirune ${version}\"" ||
    fail "the manual page's title line does not name version $version"
expect_equal "the packaged executable's --version" "tavirune $version" \
    "$("$root/usr/bin/tavirune" --version)"
if readelf -S "$root/usr/bin/tavirune" | grep -q '\.debug_info'; then
    fail "the executable was not stripped"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "package ok: $(basename "$deb")"
