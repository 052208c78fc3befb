#!/bin/sh
# The Debian package of the build, as `make package` makes it, drawn into a
# temporary folder: lintian reports no error and no warning (its information
# tags are shown, not held against it), and the package holds what lintian
# does not check: the dependencies Qt needs at run time, and manual pages of
# this build's version.
#   package_test.sh BUILD_FOLDER VERSION [CPACK]
set -u

build=$1
version=$2
cpack=${3:-cpack}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for tool in lintian dpkg-deb; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "FAIL: $tool is not installed (scripts/install-deps installs it)"
        exit 1
    }
done

"$cpack" --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    echo "FAIL: cpack"
    exit 1
}
set -- "$work"/fernwick_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || { echo "FAIL: cpack made no single package: $*"; exit 1; }
deb=$1

# lintian's note that it runs as root says nothing about the package.
report=$(lintian --fail-on error,warning --display-info "$deb" 2>&1)
status=$?
printf '%s\n' "$report" | grep -v '^running with root privileges' | grep . || true
[ "$status" -eq 0 ] || fail "lintian reports an error or a warning (above)"

[ "$(dpkg-deb --field "$deb" Version)" = "$version-1" ] || fail "Version is $(dpkg-deb --field "$deb" Version), not $version-1"
dpkg-deb --field "$deb" Depends | tr ',' '\n' | grep -qx ' *qt6-qpa-plugins' ||
    fail "Depends lacks qt6-qpa-plugins: $(dpkg-deb --field "$deb" Depends)"
recommends=$(dpkg-deb --field "$deb" Recommends)
[ "$recommends" = "xdg-utils, qt6-translations-l10n" ] || fail "Recommends is \"$recommends\""

dpkg-deb --extract "$deb" "$work/root"
for page in fernwick fernwick-scan; do
    file="$work/root/usr/share/man/man1/$page.1.gz"
    if [ -f "$file" ]; then
        gzip -dc "$file" | grep -q "^\.TH .*\"Fernwick $version\"" || fail "$page(1) does not carry version $version"
    else
        fail "usr/share/man/man1/$page.1.gz is missing"
    fi
done
head -n 1 "$work/root/usr/share/doc/fernwick/copyright" 2>/dev/null |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "usr/share/doc/fernwick/copyright is missing or not machine-readable"

[ "$failures" -eq 0 ] || exit 1
echo "$(basename "$deb"): lintian clean"
