#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The packages of a build, checked as a distribution's packager checks them: the Debian package
# made by CPack, its control fields, its file list and the files themselves (menu entry,
# AppStream metadata, icon sizes, manual page, licence and changes, a stripped and hardened
# executable), then lintian; the RPM made by CPack, its header, then rpmlint.
# Usage: package_test.sh <build dir> <version>. Exits 77 (skipped) on a system without the
# Debian package tools; with them, every other tool it needs must be there too.
set -euo pipefail
build="$(cd "$1" && pwd)"
version="$2"

for tool in dpkg dpkg-deb; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done
missing=()
for tool in cpack dpkg-shlibdeps desktop-file-validate groff readelf lintian hardening-check \
    appstreamcli rpm rpmbuild rpmlint; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ "${#missing[@]}" -gt 0 ]; then
    echo "FAIL: not installed: ${missing[*]} (scripts/setup.sh installs them)"
    exit 1
fi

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
description="$(field Description)"
grep -q "Wayland sessions" <<<"$description" || fail "Description does not name Wayland sessions"
expect_equal Suggests "dconf-cli, libglib2.0-bin, libkf5config-bin, plasma-workspace, xfconf, dbus-bin" \
    "$(field Suggests)"
ar t "$deb" | grep -qx 'data.tar.xz' || fail "the data is not xz-compressed: $(ar t "$deb" | xargs)"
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
-rw-r--r-- root/root ./usr/share/applications/io.github.tavirune.tavirune.desktop
-rw-r--r-- root/root ./usr/share/doc/tavirune/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/doc/tavirune/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/tavirune/copyright
-rw-r--r-- root/root ./usr/share/icons/hicolor/32x32/apps/tavirune.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/64x64/apps/tavirune.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/128x128/apps/tavirune.png
-rw-r--r-- root/root ./usr/share/lintian/overrides/tavirune
-rw-r--r-- root/root ./usr/share/man/man1/tavirune.1.gz
-rw-r--r-- root/root ./usr/share/metainfo/io.github.tavirune.tavirune.metainfo.xml
LIST
diff -u "$work/expected" "$work/files" || fail "the package's files differ from the list"

# The files themselves.
root="$work/root"
dpkg-deb -x "$deb" "$root"
entry="$root/usr/share/applications/io.github.tavirune.tavirune.desktop"
desktop-file-validate "$entry" || fail "the menu entry is not valid"
grep -qx 'StartupWMClass=TaviRune' "$entry" ||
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
# hardening-check passes the executable, and no line of it says "no". Control-flow protection
# is marked on an x86 executable only when every object linked into it is marked, the C
# library's start files included; where those are not (Debian 12's), no program can have the
# mark, so hardening-check is told not to ask for it and our own objects are checked instead.
# Only release builds are hardened (CMakeLists.txt): a Debug or sanitizer build is packaged and
# checked all the same, without these lines.
build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")"
sanitize="$(sed -n 's/^TAVIRUNE_SANITIZE:[A-Z]*=//p' "$build/CMakeCache.txt")"
if [[ "$build_type" =~ ^(RelWithDebInfo|Release)$ ]] && [[ ! "$sanitize" =~ ^(ON|1|TRUE|YES)$ ]]; then
    cxx="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")"
    hardening_options=()
    case "$arch" in
    amd64 | i386)
        for start_file in Scrt1.o crti.o; do
            if ! readelf -n "$("$cxx" -print-file-name="$start_file")" | grep -q 'IBT, SHSTK'; then
                hardening_options=(--nocfprotection)
            fi
        done
        ;;
    *) hardening_options=(--nocfprotection) ;;
    esac
    if ! hardening-check "${hardening_options[@]}" "$root/usr/bin/tavirune" >"$work/hardening" 2>&1 ||
        grep -E ': no\b' "$work/hardening" | grep -v '(ignored)$'; then
        fail "the executable is not hardened"
    fi
    cat "$work/hardening"
    if [ "${#hardening_options[@]}" -gt 0 ] && [[ "$arch" == amd64 || "$arch" == i386 ]]; then
        echo "The C library's start files carry no control-flow protection mark; our objects:"
        n=0
        while IFS= read -r -d '' archive; do
            n=$((n + 1))
            mkdir -p "$work/objects/$n"
            (cd "$work/objects/$n" && ar x "$archive")
        # Not the build of the source without its tests that a test makes inside this build.
        done < <(find "$build" -path "$build/tests/build" -prune -o -name 'libtavirune_*.a' -print0)
        unmarked=0
        marked=0
        for object in "$work"/objects/*/* "$build"/platform/x11/CMakeFiles/tavirune.dir/*.o; do
            if readelf -n "$object" | grep -q 'x86 feature: IBT, SHSTK'; then
                marked=$((marked + 1))
            else
                unmarked=$((unmarked + 1))
                echo "no control-flow protection: $object"
            fi
        done
        echo "$marked objects marked"
        [ "$unmarked" = 0 ] && [ "$marked" -gt 0 ] || fail "objects without control-flow protection"
    fi

else
    echo "not checked for hardening: a $build_type build (sanitizers: ${sanitize:-OFF})"
fi

# The AppStream metadata: valid to the last pedantic note (the web addresses are where the
# project would be published, so they are not fetched), the component found as a software
# centre's lists find it, and its newest release the version of the build and of NEWS.md.
metainfo="$root/usr/share/metainfo/io.github.tavirune.tavirune.metainfo.xml"
if ! appstreamcli validate --pedantic --no-net --no-color "$metainfo" >"$work/validate" 2>&1 ||
    grep -E '^[EWIP]: ' "$work/validate"; then
    cat "$work/validate"
    fail "appstreamcli validate --pedantic"
fi
appstreamcli compose --no-net --no-color --origin=tavirune --result-root="$work/compose" \
    --data-dir="$work/compose/data" --hints-dir="$work/compose/hints" "$root" \
    >"$work/compose.log" 2>&1 || true
components="$(zcat "$work/compose/data/tavirune.xml.gz" 2>/dev/null | grep -c '<component ' || true)"
expect_equal "components that appstreamcli compose finds" 1 "$components"
if [ "$components" != 1 ] || grep -q 'tag:' "$work/compose/hints/tavirune.hints.yaml"; then
    cat "$work/compose.log" "$work/compose/hints/tavirune.hints.yaml"
    fail "appstreamcli compose"
fi
newest="$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)"
expect_equal "the metadata's newest release" "$version" "$newest"
news="$(zcat "$root/usr/share/doc/tavirune/changelog.gz" | grep -m 1 '^## ' | cut -d' ' -f2)"
expect_equal "NEWS.md's newest release" "$version" "$news"
zcat "$root/usr/share/doc/tavirune/changelog.Debian.gz" | head -n 1 | grep -q "^tavirune (${version}-1) " ||
    fail "the Debian changelog's entry is not ${version}-1"

# lintian, pedantic: no error and no warning; the informational and pedantic tags are printed.
if ! lintian --fail-on error,warning --display-info --pedantic --tag-display-limit 0 "$deb" \
    >"$work/lintian" 2>&1; then
    fail "lintian has errors or warnings"
fi
cat "$work/lintian"

# The RPM of the same files: its header, then rpmlint without an error. Its warnings are
# printed: Debian's rpmlint knows no licence names (a distribution's configuration lists them)
# and expects manual pages compressed with bzip2 (Fedora and openSUSE use gzip).
if ! cpack -G RPM --config "$build/CPackConfig.cmake" -B "$work/rpm" >"$work/cpack-rpm.log" 2>&1; then
    cat "$work/cpack-rpm.log"
    echo "FAIL: cpack -G RPM"
    exit 1
fi
rpmfile="$(ls "$work"/rpm/tavirune-"${version}"-1.*.rpm)"
header() { rpm -qp --queryformat "%{$1}" "$rpmfile" 2>/dev/null; }
expect_equal "RPM License" MIT "$(header LICENSE)"
expect_equal "RPM Summary" "Animated pictures for the desktop's standard cursors" "$(header SUMMARY)"
header DESCRIPTION | grep -q "Wayland sessions" || fail "the RPM's description does not name Wayland"
requires="$(rpm -qp --requires "$rpmfile" 2>/dev/null)"
for font in dejavusans dejavusanscondensed dejavusansmono; do
    grep -qx "font($font)" <<<"$requires" || fail "the RPM does not require font($font)"
done
# Only Tavirune's own folders are the package's (and the executable's build-id links, which
# rpmbuild adds as it does to every package).
rpm -qp --queryformat '[%{FILEMODES:perms} %{FILENAMES}\n]' "$rpmfile" 2>/dev/null |
    awk '$1 ~ /^d/ && $2 !~ /^\/usr\/lib\/\.build-id/ {print $2}' >"$work/rpm-dirs"
expect_equal "folders the RPM owns" /usr/share/doc/tavirune "$(cat "$work/rpm-dirs" | xargs)"
rpmlint "$rpmfile" >"$work/rpmlint" 2>&1 || true
cat "$work/rpmlint"
# Signing is the distribution's part, with its own key.
if ! grep -q '^ *1 packages and 0 specfiles checked' "$work/rpmlint" ||
    grep -E ': E: ' "$work/rpmlint" | grep -v ': E: no-signature$' >/dev/null; then
    fail "rpmlint has errors"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "packages ok: $(basename "$deb") $(basename "$rpmfile")"
