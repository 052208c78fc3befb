#!/bin/sh
# The release programs carry Debian's hardening: relocations read-only and
# bound at start (GNU_RELRO, BIND_NOW), a position-independent executable, the
# stack protector, and fortified calls (__*_chk) in place of the plain ones.
#   hardening_test.sh PROGRAM...
set -u

command -v readelf >/dev/null 2>&1 || { echo "FAIL: readelf is not installed (binutils)"; exit 1; }
failures=0
for program in "$@"; do
    headers=$(readelf --program-headers --dynamic --wide "$program" 2>&1)
    symbols=$(readelf --dyn-syms --wide "$program" 2>&1)
    missing=""
    printf '%s\n' "$headers" | grep -q 'GNU_RELRO' || missing="$missing relro"
    printf '%s\n' "$headers" | grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' || missing="$missing bind-now"
    printf '%s\n' "$headers" | grep -qE '\(FLAGS_1\).*PIE' || missing="$missing pie"
    printf '%s\n' "$symbols" | grep -q '__stack_chk_fail' || missing="$missing stack-protector"
    printf '%s\n' "$symbols" | grep -E ' __[a-z0-9_]+_chk(@| |$)' | grep -qv '__stack_chk_fail' || missing="$missing fortify"
    if [ -n "$missing" ]; then
        echo "FAIL: $program lacks:$missing"
        failures=$((failures + 1))
    else
        echo "$program: relro, bind-now, pie, stack-protector, fortify"
    fi
done
[ $# -gt 0 ] || { echo "FAIL: no program given"; exit 1; }
[ "$failures" -eq 0 ]
