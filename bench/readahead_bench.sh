#!/bin/bash
# The read-ahead benchmark: fernwick-scan with its threads left to itself
# ("auto") and on one thread, against fdfind at 1, 2, 4 and 8 threads, find and
# the bare walk, over the tree of walk_bench.sh (a million entries):
#
#   cold   every run after the page cache is dropped (needs root; skipped
#          otherwise): fernwick-scan against fdfind at its best thread count;
#   warm   everything in memory: fernwick-scan against the bare walk;
#   npm    everything in memory, on two trees: the generated one and an npm
#          install of a fixed list of packages (bench/npm_tree.sh, installed
#          once into ${FERNWICK_BENCH_CACHE:-/var/cache/fernwick}; needs npm
#          and the network the first time): fernwick-scan with its threads left
#          to itself against --threads 1 (at most 1.03 on every tree), and
#          against the bare walk;
#   sizes  every file junk, with sizes: fernwick-scan -l --filter '*' against
#          find -printf '%s\t%p\n'.
#
#   bench/readahead_bench.sh [-n ROUNDS] [-t TREE] [-b BUILD_DIR] [cold|warm|npm|sizes|all]
#
#   -t TREE  the generated tree's place (the npm tree's is its own).
#
# Each round runs every tool once, in turn, so that a disturbance from elsewhere
# spreads over all of them; the ratios are taken within each round, and their
# median printed with the ratios of every round. Needs fdfind (Debian's fd-find).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
rounds=5
tree=${TMPDIR:-/tmp}/fernwick-walk-tree
build=$repo/build/default

while getopts "n:t:b:" opt; do
    case $opt in
    n) rounds=$OPTARG ;;
    t) tree=$OPTARG ;;
    b) build=$OPTARG ;;
    *) echo "usage: $0 [-n ROUNDS] [-t TREE] [-b BUILD_DIR] [cold|warm|npm|sizes|all]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
what=${1:-all}
[[ $what =~ ^(cold|warm|npm|sizes|all)$ ]] || { echo "$0: say cold, warm, npm, sizes or all" >&2; exit 2; }
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "$0: -n needs a positive number" >&2; exit 2; }
command -v fdfind >/dev/null || { echo "$0: fdfind is missing (apt-get install fd-find)" >&2; exit 1; }

# --- Programs and the tree ---------------------------------------------------
. "$here/walk_tree.sh"

# No pattern of the default list, so that every tool lists every entry and
# reports (next to) none: the time is the walk's. fdfind's pattern matches no
# name either.
fd_run() { fdfind -j"$1" --hidden --no-ignore --one-file-system --ignore-case 'zq9x8w7v' "$tree"; }
# The plain default list, as the walk was measured with (on Linux the leftover
# kinds are fernwick-scan's default; bench/kinds_bench.sh measures those).
plain='*.~*|~*.*|*.*~|*.---|*.tmp|*._mp|*.old|*.syd|*.chk|*.gid|*._mp|0???????.nch|*.pf'
run_auto() { "$scan" -f "$plain" "$tree"; }
run_one() { "$scan" -f "$plain" --threads 1 "$tree"; }
run_bare() { "$bare" "$tree"; }
run_fd1() { fd_run 1; }
run_fd2() { fd_run 2; }
run_fd4() { fd_run 4; }
run_fd8() { fd_run 8; }
run_sizes_auto() { "$scan" -l --filter '*' "$tree"; }
run_sizes_one() { "$scan" -l --filter '*' --threads 1 "$tree"; }
run_find() { find "$tree" -xdev ! -type d -printf '%s\t%p\n'; }
declare -A label=([auto]="fernwick-scan" [one]="fernwick-scan --threads 1" [bare]="bare walk"
    [fd1]="fdfind -j1" [fd2]="fdfind -j2" [fd4]="fdfind -j4" [fd8]="fdfind -j8"
    [sizes_auto]="fernwick-scan -l --filter '*'" [sizes_one]="  the same, --threads 1"
    [find]="find -printf '%s\\t%p\\n'")

echo "Tree:     $tree ($(cat "$tree.made"))"
if [[ $what == npm || $what == all ]]; then
    . "$here/npm_tree.sh"
    echo "npm tree: $npm_tree ($(cat "$npm_dir/.made"))"
fi
dev=$(findmnt -no SOURCE -T "$tree" 2>/dev/null || echo '?')
echo "Machine:  $(nproc) cores, $(uname -sr), $(findmnt -no FSTYPE -T "$tree" 2>/dev/null || echo '?') on $dev"
echo "Load:     $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min) before the run"

TIMEFORMAT='%R'
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

drop_caches() { sync; echo 3 >/proc/sys/vm/drop_caches; }

# bench NAME COLD TOOL... : rounds of one run of each tool; prints the medians.
declare -A wall
bench() {
    local name=$1 cold=$2
    shift 2
    local tools=("$@")
    for t in "${tools[@]}"; do wall[$t]=""; done
    if [[ $cold == no ]]; then
        for t in "${tools[@]}"; do "run_$t" >/dev/null 2>&1 || true; done # into the cache
    fi
    for ((round = 1; round <= rounds; ++round)); do
        for t in "${tools[@]}"; do
            [[ $cold == yes ]] && drop_caches
            w=$({ time "run_$t" >/dev/null 2>&1; } 2>&1)
            wall[$t]+="$w "
        done
    done
    echo
    echo "$name: medians of $rounds rounds, seconds (wall of every round)"
    for t in "${tools[@]}"; do
        printf '  %-34s %6.3f   [%s]\n' "${label[$t]}" "$(median "${wall[$t]}")" "${wall[$t]% }"
    done
}

# ratio A B...: A against the best of B... within each round.
ratio() {
    local a=$1
    shift
    local -a as rs
    read -r -a as <<<"${wall[$a]}"
    local rs_text=""
    for ((k = 0; k < ${#as[@]}; ++k)); do
        local best=""
        for b in "$@"; do
            local -a bs
            read -r -a bs <<<"${wall[$b]}"
            best=$(awk -v x="$best" -v y="${bs[k]}" 'BEGIN { print (x == "" || y < x) ? y : x }')
        done
        rs_text+="$(awk -v x="${as[k]}" -v y="$best" 'BEGIN { printf "%.2f", x / y }') "
    done
    printf '%.2f   [%s]' "$(median "$rs_text")" "${rs_text% }"
}

if [[ $what == cold || $what == all ]]; then
    if [[ $(id -u) != 0 ]]; then
        echo
        echo "cold: skipped (dropping the page cache needs root)"
    else
        bench "cold" yes auto one fd1 fd2 fd4 fd8 bare
        echo "  fernwick-scan / fdfind at its best in the round: $(ratio auto fd1 fd2 fd4 fd8)   (target: at most 1.0)"
        echo "  fernwick-scan --threads 1 / the same:            $(ratio one fd1 fd2 fd4 fd8)"
    fi
fi
if [[ $what == warm || $what == all ]]; then
    bench "warm" no auto one bare fd1 fd2
    echo "  fernwick-scan / bare walk:             $(ratio auto bare)   (target: at most 0.8)"
    echo "  fernwick-scan --threads 1 / bare walk: $(ratio one bare)"
fi
if [[ $what == npm || $what == all ]]; then
    # The same tools, over each tree in turn.
    generated=$tree
    for tree in "$generated" "$npm_tree"; do
        bench "npm, $tree" no auto one bare
        echo "  fernwick-scan / fernwick-scan --threads 1: $(ratio auto one)   (target: at most 1.03)"
        echo "  fernwick-scan / bare walk:                 $(ratio auto bare)"
        echo "  fernwick-scan --threads 1 / bare walk:     $(ratio one bare)"
    done
    tree=$generated
fi
if [[ $what == sizes || $what == all ]]; then
    bench "sizes" no sizes_auto sizes_one find
    echo "  fernwick-scan -l / find -printf:              $(ratio sizes_auto find)   (target: at most 0.6)"
    echo "  fernwick-scan -l --threads 1 / find -printf: $(ratio sizes_one find)"
fi
echo
echo "Load:     $(cut -d' ' -f1-3 /proc/loadavg) after the run"
