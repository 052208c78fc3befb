#!/bin/bash
# Two builds of fernwick-scan side by side over the folder-walk tree, warm:
# the listing with sizes (-l) on one thread and with the threads left to the
# scanner, and the later build's -l --crc32, in interleaved rounds of one run
# of each, output to /dev/null. For a change to the listener or the walk:
# whether it costs speed, and what --crc32 adds.
#
#   bench/listing_bench.sh [-n ROUNDS] [-t TREE] BEFORE_SCAN AFTER_SCAN
#
# TREE (default: $TMPDIR or /tmp, then fernwick-walk-tree) is the tree that
# bench/walk_bench.sh makes. The two programs' listings are compared first;
# the script stops when they differ.
set -euo pipefail

reps=9
tree=${TMPDIR:-/tmp}/fernwick-walk-tree
while getopts "n:t:" opt; do
    case $opt in
    n) reps=$OPTARG ;;
    t) tree=$OPTARG ;;
    *) echo "usage: $0 [-n ROUNDS] [-t TREE] BEFORE_SCAN AFTER_SCAN" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[[ $# -eq 2 ]] || { echo "usage: $0 [-n ROUNDS] [-t TREE] BEFORE_SCAN AFTER_SCAN" >&2; exit 2; }
[[ $reps =~ ^[1-9][0-9]*$ ]] || { echo "$0: -n needs a positive number" >&2; exit 2; }
# Both with the plain default list (a build whose default is the leftover
# kinds would otherwise list other files than one before it).
plain='*.~*|~*.*|*.*~|*.---|*.tmp|*._mp|*.old|*.syd|*.chk|*.gid|*._mp|0???????.nch|*.pf'
before="$1 -f $plain"
after="$2 -f $plain"
[[ -f $tree.made ]] || { echo "$0: $tree is no finished benchmark tree (bench/walk_bench.sh makes it)" >&2; exit 1; }

echo "Tree:     $tree ($(cat "$tree.made"))"
echo "Load:     $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min) before the run"
# The warm-up, and the check that both list the same.
if ! cmp -s <("$1" -f "$plain" -l "$tree" 2>&1) <("$2" -f "$plain" -l "$tree" 2>&1); then
    echo "MISMATCH: the two builds do not list the same" >&2
    exit 1
fi

names=(b1 a1 c1 b a c)
declare -A label=([b1]="before -l --threads 1" [a1]="after -l --threads 1" [c1]="after -l --crc32 --threads 1"
    [b]="before -l" [a]="after -l" [c]="after -l --crc32")
declare -A args=([b1]="$before -l --threads 1" [a1]="$after -l --threads 1" [c1]="$after -l --crc32 --threads 1"
    [b]="$before -l" [a]="$after -l" [c]="$after -l --crc32")
TIMEFORMAT='%R %U %S'
declare -A wall cpu
for ((round = 1; round <= reps; ++round)); do
    for n in "${names[@]}"; do
        read -r -a command <<<"${args[$n]}"
        t=$({ time "${command[@]}" "$tree" >/dev/null 2>&1; } 2>&1)
        read -r w u s <<<"$t"
        wall[$n]+="$w "
        cpu[$n]+="$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }') "
    done
done

median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo
echo "Medians of $reps rounds, seconds (wall, CPU; wall of every round):"
for n in "${names[@]}"; do
    printf '  %-30s %6.3f  %6.3f   [%s]\n' "${label[$n]}" "$(median "${wall[$n]}")" "$(median "${cpu[$n]}")" "${wall[$n]% }"
done
# Within each round, then the median: the runs of one round shared its load.
paired() {
    read -r -a x <<<"${wall[$1]}"
    read -r -a y <<<"${wall[$2]}"
    local rs=
    for ((k = 0; k < ${#x[@]}; ++k)); do rs+="$(awk -v p="${x[k]}" -v q="${y[k]}" 'BEGIN { print p / q }') "; done
    printf '%.2f' "$(median "$rs")"
}
echo
echo "Ratios, round by round:"
echo "  after / before, -l --threads 1        $(paired a1 b1)"
echo "  after / before, -l                    $(paired a b)"
echo "  -l --crc32 / -l, --threads 1          $(paired c1 a1)"
echo "  -l --crc32 / -l                       $(paired c a)"
echo "Load:     $(cut -d' ' -f1-3 /proc/loadavg) after the run"
