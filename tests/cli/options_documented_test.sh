#!/bin/bash
# The options that "fernwick-scan --help" lists are exactly the options a
# document offers: the items of the manual page's OPTIONS section, or what a
# shell's completion offers for "fernwick-scan -". An option added to the
# program and not to the document fails, and so does one the document still
# offers after the program dropped it.
# The same holds fernwick(1) to "fernwick --help", which lists fewer options.
#   options_documented_test.sh FERNWICK_SCAN man|bash|zsh|fish FILE [FEWEST]
set -euo pipefail

scan=$1
kind=$2
file=$3
# So many options at least, or --help was not read right.
fewest=${4:-10}

skip() {
    echo "SKIPPED: $*"
    exit 77
}

# "  -f, --filter LIST   patterns ..." -> -f and --filter: the lines of the
# option column, cut at the first run of two blanks, split at ", ".
help_options() {
    "$scan" --help | grep -E '^ {2,6}-' | sed -E 's/^ +//; s/  .*//' |
        awk -F', ' '{ for (i = 1; i <= NF; i++) { split($i, w, " "); print w[1] } }'
}

# The tags of the OPTIONS section as groff shows them: "-f, --filter LIST"
# or "--json Print one ..." (a short tag shares its line with the text): the
# first word, and each word after one that ends with a comma. "--" on its own
# is not an option.
man_options() {
    command -v groff >/dev/null 2>&1 || skip "groff is not installed (Debian package groff-base)"
    LC_ALL=C.UTF-8 groff -man -Tascii -P-cbou -rLL=200n "$file" |
        awk '/^OPTIONS$/ { on = 1; next }
             /^[A-Z]/ { on = 0 }
             on && /^       -/ {
                 n = split($0, w, " ")
                 for (i = 1; i <= n; i++) {
                     if (i > 1 && w[i - 1] !~ /,$/) break
                     o = w[i]; sub(/,$/, "", o)
                     if (o != "--") print o
                 }
             }'
}

# What the completion function puts in COMPREPLY for "fernwick-scan -".
bash_options() {
    bash --norc --noprofile -c 'source "$1" && COMP_WORDS=(fernwick-scan -) && COMP_CWORD=1 &&
        _fernwick_scan && printf "%s\n" "${COMPREPLY[@]}"' bash "$file"
}

# The option entries the completion function hands to _arguments:
# "(-f --filter)--filter[patterns ...]:..." -> --filter.
zsh_options() {
    command -v zsh >/dev/null 2>&1 || skip "zsh is not installed"
    local dir name
    dir=$(dirname "$file")
    name=$(basename "$file")
    zsh -fc 'fpath=("$1" $fpath); _arguments() { print -rl -- "$@" }; autoload -Uz "$2"; "$2"' zsh "$dir" "$name" |
        sed -nE 's/^(\([^)]*\))?\*?(-[^[]+)\[.*/\2/p'
}

# What fish offers for "fernwick-scan -", without the descriptions.
fish_options() {
    command -v fish >/dev/null 2>&1 || skip "fish is not installed"
    fish --no-config -c 'source $argv[1]; and complete -C "fernwick-scan -"' "$file" | cut -f1
}

case $kind in
man | bash | zsh | fish) ;;
*)
    echo "FAILED: unknown kind $kind" >&2
    exit 1
    ;;
esac

expected=$(help_options | sort -u)
offered=$("${kind}_options" | sort -u)

if [ "$(printf '%s\n' "$expected" | wc -l)" -lt "$fewest" ]; then
    echo "FAILED: $scan --help lists too few options to check against:" >&2
    printf '%s\n' "$expected" >&2
    exit 1
fi

missing=$(comm -23 <(printf '%s\n' "$expected") <(printf '%s\n' "$offered"))
stale=$(comm -13 <(printf '%s\n' "$expected") <(printf '%s\n' "$offered"))
status=0
if [ -n "$missing" ]; then
    printf 'FAILED: %s lacks options that --help lists:\n%s\n' "$file" "$missing" >&2
    status=1
fi
if [ -n "$stale" ]; then
    printf 'FAILED: %s offers options that --help does not list:\n%s\n' "$file" "$stale" >&2
    status=1
fi
[ $status -eq 0 ] && echo "$file: all $(printf '%s\n' "$expected" | wc -l) options of --help"
exit $status
