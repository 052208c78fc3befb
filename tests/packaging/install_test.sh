#!/bin/sh
# Installs the build into a temporary prefix and checks what an installation
# holds: both programs, the desktop entry and the metainfo (each clean under its
# validator), the icons in the hicolor theme at their sizes, the manual pages
# (compressed, of this version), the copyright file and Debian changelog, and
# the catalogues of leftover kinds.
#   install_test.sh BUILD_FOLDER APP_ID CMAKE VERSION
set -eu

build=$1
id=$2
cmake=${3:-cmake}
version=${4:?the project version}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for tool in desktop-file-validate appstreamcli identify; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "FAIL: $tool is not installed (scripts/install-deps installs it)"
        exit 1
    }
done

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
    cat "$work/install.log"
    echo "FAIL: cmake --install"
    exit 1
}

for program in fernwick fernwick-scan; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is missing or not executable"
done
for program in fernwick fernwick-scan; do
    got=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/$program" --version 2>&1) || true
    [ "$got" = "$program $version" ] || fail "the installed $program --version says \"$got\", not \"$program $version\""
done

# The manual pages, gzip-compressed, with this version in their footers.
for page in fernwick fernwick-scan; do
    file="$prefix/share/man/man1/$page.1.gz"
    if [ -f "$file" ]; then
        gzip -dc "$file" | grep -q "^\.TH .*\"Fernwick $version\"" || fail "${file#"$prefix"/} is not of version $version"
    else
        fail "share/man/man1/$page.1.gz is missing"
    fi
done
for file in copyright changelog.Debian.gz; do
    [ -s "$prefix/share/doc/fernwick/$file" ] || fail "share/doc/fernwick/$file is missing"
done

desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
for file in "$desktop" "$metainfo" "$prefix/share/icons/hicolor/scalable/apps/$id.svg"; do
    [ -f "$file" ] || fail "${file#"$prefix"/} is missing"
done

# The desktop entry: no errors and no warnings (hints aside: Utility and System
# are both main categories, which the validator only remarks on).
if [ -f "$desktop" ]; then
    if ! out=$(desktop-file-validate --no-hints "$desktop" 2>&1) || [ -n "$out" ]; then
        fail "desktop-file-validate: $out"
    fi
    for key in 'Categories=Utility;System;' 'Keywords=' "Icon=$id" 'Exec=fernwick'; do
        grep -q "^$key" "$desktop" || fail "the desktop entry has no $key"
    done
fi

# The metainfo alone, then with the installation around it (its desktop entry
# and icon must be found there).
if [ -f "$metainfo" ]; then
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
    appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli validate-tree"
    for binary in fernwick fernwick-scan; do
        grep -q "<binary>$binary</binary>" "$metainfo" || fail "the metainfo does not provide $binary"
    done
    for picture in status scan settings result; do
        grep -q "<image>https://[^<]*/docs/$picture.png</image>" "$metainfo" || fail "no screenshot $picture.png"
    done
fi

for size in 16 32 48 64 128 256; do
    png="$prefix/share/icons/hicolor/${size}x$size/apps/$id.png"
    if [ -f "$png" ]; then
        got=$(identify -format '%m %wx%h' "$png" 2>&1) || got="unreadable: $got"
        [ "$got" = "PNG ${size}x$size" ] || fail "${png#"$prefix"/} is $got, not PNG ${size}x$size"
    else
        fail "${png#"$prefix"/} is missing"
    fi
done

# The catalogues of leftover kinds, where the programs look for them: beside
# the bin folder, in share/fernwick/kinds.
for catalogue in linux.kinds windows.kinds; do
    file="$prefix/share/fernwick/kinds/$catalogue"
    if [ -s "$file" ]; then
        grep -q '^kind ' "$file" || fail "${file#"$prefix"/} holds no kind"
    else
        fail "share/fernwick/kinds/$catalogue is missing"
    fi
done

[ "$failures" -eq 0 ] || exit 1
echo "installation complete and valid"
