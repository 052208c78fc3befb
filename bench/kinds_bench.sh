#!/bin/bash
# What checking leftover kinds costs a scan: fernwick-scan with its default
# kinds against fernwick-scan with the plain default list of patterns, over the
# folder-walk tree of about a million entries, warm cache.
#
#   bench/kinds_bench.sh [-n REPETITIONS] [-t TREE] [-b BUILD_DIR]
#
# TREE and BUILD_DIR as for bench/walk_bench.sh (the same tree, made once and
# reused). Both runs leave out the trees that a tool manages, as a user's scan
# does, and write their names to /dev/null.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
reps=9
tree=${TMPDIR:-/tmp}/fernwick-walk-tree
build=$repo/build/default

while getopts "n:t:b:" opt; do
    case $opt in
    n) reps=$OPTARG ;;
    t) tree=$OPTARG ;;
    b) build=$OPTARG ;;
    *) echo "usage: $0 [-n REPETITIONS] [-t TREE] [-b BUILD_DIR]" >&2; exit 2 ;;
    esac
done
[[ $reps =~ ^[1-9][0-9]*$ ]] || { echo "$0: -n needs a positive number" >&2; exit 2; }

# The window's and fernwick-scan's plain default list.
filter='*.~*|~*.*|*.*~|*.---|*.tmp|*._mp|*.old|*.syd|*.chk|*.gid|*._mp|0???????.nch|*.pf'

. "$here/walk_tree.sh"

run_kinds() { "$scan" "$tree"; }
run_plain() { "$scan" -f "$filter" "$tree"; }

echo "Tree:     $tree ($(cat "$tree.made"))"
echo "Machine:  $(nproc) cores, $(uname -sr), $(findmnt -no FSTYPE -T "$tree" 2>/dev/null || echo '?') file system"
echo "Load:     $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min) before the run"

# Warm-up, and what each finds.
echo "Kinds:    $("$scan" --summary "$tree" 2>/dev/null | paste -sd";")"
echo "Plain:    $("$scan" -f "$filter" "$tree" 2>/dev/null | wc -l) names"

TIMEFORMAT='%R'
kinds=
plain=
ratios=
for ((round = 1; round <= reps; ++round)); do
    # Turn about, so that neither always runs first in a round.
    if ((round % 2)); then
        k=$({ time run_kinds >/dev/null 2>&1; } 2>&1)
        p=$({ time run_plain >/dev/null 2>&1; } 2>&1)
    else
        p=$({ time run_plain >/dev/null 2>&1; } 2>&1)
        k=$({ time run_kinds >/dev/null 2>&1; } 2>&1)
    fi
    kinds+="$k "
    plain+="$p "
    ratios+="$(awk -v a="$k" -v b="$p" 'BEGIN { print a / b }') "
done
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo
echo "Medians of $reps runs, wall seconds (every run in brackets):"
printf '  default kinds  %6.3f   [%s]\n' "$(median "$kinds")" "${kinds% }"
printf '  plain list     %6.3f   [%s]\n' "$(median "$plain")" "${plain% }"
printf '  kinds / plain, round by round: %.3f  (target: at most 1.10)\n' "$(median "$ratios")"
echo "Load:     $(cut -d' ' -f1-3 /proc/loadavg) after the run"
