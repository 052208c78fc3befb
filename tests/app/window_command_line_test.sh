#!/bin/sh
# fernwick's own options answer without a display: the program runs with no
# DISPLAY, no WAYLAND_DISPLAY and no QT_QPA_PLATFORM, where Qt would abort.
#   window_command_line_test.sh FERNWICK VERSION
set -u

program=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check NAME STATUS STDOUT_LINE STDERR_LINE ARG...: the exit status, and the
# first line of each stream (an empty pattern: the stream must be empty).
check() {
    name=$1 status=$2 out=$3 err=$4
    shift 4
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@" >"$work/out" 2>"$work/err"
    got=$?
    problem=""
    [ "$got" -eq "$status" ] || problem="exit status $got, not $status"
    for stream in out err; do
        eval "want=\$$stream"
        first=$(head -n 1 "$work/$stream")
        if [ -z "$want" ]; then
            [ ! -s "$work/$stream" ] || problem="$problem; std$stream not empty: $first"
        else
            printf '%s\n' "$first" | grep -qxF -- "$want" || problem="$problem; std$stream begins \"$first\", not \"$want\""
        fi
    done
    if [ -n "$problem" ]; then
        echo "FAIL: $name (fernwick $*): $problem"
        sed 's/^/    /' "$work/out" "$work/err"
        failures=$((failures + 1))
    fi
}

check help 0 "Usage: fernwick [--help | --version]" "" --help
check short-help 0 "Usage: fernwick [--help | --version]" "" -h
check version 0 "fernwick $version" "" --version
check "after Qt's options" 0 "fernwick $version" "" -platform offscreen -reverse --style=Fusion --version
check "unknown option" 2 "" "fernwick: unknown option --bogus" --bogus
check "unknown before --help" 2 "" "fernwick: unknown option -x" -x --help
check "an argument" 2 "" "fernwick: takes no argument: /tmp" /tmp
check "Qt's option without its value" 2 "" "fernwick: option -platform needs a value" -platform

# Bad usage is one line and the pointer to --help, nothing more.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --bogus 2>"$work/err" >/dev/null
[ "$(wc -l <"$work/err")" -eq 2 ] && tail -n 1 "$work/err" | grep -qxF "Try 'fernwick --help' for more information." ||
    { echo "FAIL: bad usage does not end with the pointer to --help:"; cat "$work/err"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || exit 1
echo "fernwick answers --help, --version and bad usage without a display"
