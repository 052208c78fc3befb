#!/bin/sh
# Each manual page formats without a single warning: groff's exit status is 0
# and it says nothing on standard error.
#   man_lint_test.sh PAGE...
set -u

if ! command -v groff >/dev/null 2>&1; then
    echo "SKIPPED: groff is not installed (Debian package groff-base)"
    exit 77
fi

status=0
for page in "$@"; do
    if ! messages=$(LC_ALL=C.UTF-8 groff -man -ww -z "$page" 2>&1 >/dev/null); then
        echo "FAILED: groff -man -ww -z $page: exit status not 0" >&2
        status=1
    fi
    if [ -n "$messages" ]; then
        printf 'FAILED: groff -man -ww -z %s warns:\n%s\n' "$page" "$messages" >&2
        status=1
    fi
done
[ $# -gt 0 ] || { echo "FAILED: no page given" >&2; status=1; }
exit $status
