#!/bin/bash
# The completion of fernwick-scan in a shell completes: a table of command
# lines, each with the words the shell must offer for its last word, run in a
# small tree of folders and files. For zsh, whose completion needs a
# terminal, the file is checked for its syntax.
#   completion_test.sh bash|zsh|fish FILE
set -euo pipefail

kind=$1
file=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")

skip() {
    echo "SKIPPED: $*"
    exit 77
}

case $kind in
bash) ;;
zsh)
    command -v zsh >/dev/null 2>&1 || skip "zsh is not installed"
    zsh -n "$file"
    echo "$file: zsh -n finds no fault"
    exit 0
    ;;
fish)
    command -v fish >/dev/null 2>&1 || skip "fish is not installed"
    fish --no-execute "$file"
    ;;
*)
    echo "FAILED: unknown shell $kind" >&2
    exit 1
    ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir sub 'with space' -- --trial
: >subfile.tmp
: >report.jsonl
# The kinds are what the program lists: a program of the test's own, first on
# the PATH, lists two.
mkdir bin
printf '#!/bin/sh\n[ "$1" = --list-kinds ] || exit 2\nprintf "%%s\\n" "kind  min age  check" "core-dump  0 days  elf-core" "backup-copy  0 days  backup-beside"\n' >bin/fernwick-scan
chmod +x bin/fernwick-scan
export PATH="$work/bin:$PATH"

# What the shell offers for the last word of WORDS (after the program's
# name; '' is an empty word), one a line, sorted.
offered() {
    local words=$1
    case $kind in
    bash)
        bash --norc --noprofile -c 'source "$1"; shift; eval "COMP_WORDS=(fernwick-scan $1)"
            COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _fernwick_scan; printf "%s\n" "${COMPREPLY[@]}"' \
            bash "$file" "$words"
        ;;
    fish)
        # fish completes the line as typed: an empty last word is a blank.
        local line
        line=$(eval "set -- $words"; printf '%s ' "$@")
        [[ $words == *"''" ]] || line=${line% }
        fish --no-config -c 'source $argv[1]; and complete -C "fernwick-scan $argv[2]"' "$file" "$line" | cut -f1
        ;;
    esac | sed 's|/$||' | sed '/^$/d' | LC_ALL=C sort
}

# WORDS, then what must be offered, all of it and nothing else (words
# separated by "|", in C order; empty: nothing).
cases=(
    "--thr" "--threads"
    "--no-" "--no-subdirs"
    "-q --un" "--undo"
    "--threads ''" "0|1|10|11|12|13|14|15|16|2|3|4|5|6|7|8|9|auto"
    "--threads a" "auto"
    "--types ''" "16|2|32|4|6|8"
    "--types 1" "16"
    "--special ''" "0|11|20|22|24|255|38|5|7"
    "--special 2" "20|22|24|255"
    "--filter ''" ""
    "--kinds ''" "all|backup-copy|core-dump"
    "--kinds c" "core-dump"
    "--kinds core-dump,b" "core-dump,backup-copy"
    "--list-k" "--list-kinds"
    "--depth ''" ""
    "--older-than ''" ""
    "--exclude s" "sub"
    "--exclude w" "with space"
    "--letters su" "sub"
    "s" "sub"
    "-l sub" "sub"
    "--apply r" "report.jsonl"
    "--apply su" "sub|subfile.tmp"
    "-- --t" "--trial"
)

status=0
for ((i = 0; i < ${#cases[@]}; i += 2)); do
    words=${cases[i]}
    want=$(printf '%s' "${cases[i + 1]}" | tr '|' '\n')
    got=$(offered "$words")
    if [ "$got" != "$want" ]; then
        printf 'FAILED: fernwick-scan %s<TAB> offers [%s], not [%s]\n' "$words" \
            "$(printf '%s' "$got" | tr '\n' '|')" "${cases[i + 1]}" >&2
        status=1
    fi
done
[ $status -eq 0 ] && echo "$file: $((${#cases[@]} / 2)) command lines complete as they should"
exit $status
