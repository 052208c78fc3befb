#!/bin/bash
# The folder-walk benchmark: fernwick-scan against find, fdfind and a bare
# getdents64 walk, over one tree of about a million entries, warm cache.
#
#   bench/walk_bench.sh [-n REPETITIONS] [-t TREE] [-b BUILD_DIR]
#
# TREE (default: $TMPDIR or /tmp, then fernwick-walk-tree) is made on the first
# run and reused afterwards; remove it and TREE.made to make it anew. The
# programs come from BUILD_DIR (default: build/default, the default preset),
# brought up to date first. Needs fdfind (Debian's fd-find).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
reps=7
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
command -v fdfind >/dev/null || { echo "$0: fdfind is missing (apt-get install fd-find)" >&2; exit 1; }

# The plain default list (on Linux fernwick-scan's default is its leftover
# kinds: bench/kinds_bench.sh measures those), given to it with -f; find and fdfind get the
# same patterns. A change on one side shows as a mismatch in the counts below.
filter='*.~*|~*.*|*.*~|*.---|*.tmp|*._mp|*.old|*.syd|*.chk|*.gid|*._mp|0???????.nch|*.pf'

# --- Programs and the tree ---------------------------------------------------
. "$here/walk_tree.sh"

# --- The commands -------------------------------------------------------------
IFS='|' read -r -a patterns <<<"$filter"
find_expr=()
regex=
for p in "${patterns[@]}"; do
    find_expr+=(${find_expr[0]+-o} -iname "$p")
    # Glob to regex: "*" any run, "?" one character, everything else literal.
    r=
    for ((i = 0; i < ${#p}; ++i)); do
        c=${p:i:1}
        case $c in
        '*') r+='.*' ;;
        '?') r+='.' ;;
        [][\\.^$+{}\(\)\|]) r+="\\$c" ;;
        '#') echo "$0: '#' has no fdfind equivalent here" >&2; exit 1 ;;
        *) r+=$c ;;
        esac
    done
    regex+=${regex:+|}$r
done
regex="^($regex)\$"

# The tree holds node_modules and .git folders, which fernwick-scan leaves out
# by default and the others walk: --include-managed gives all the same tree.
run_scan() { "$scan" -f "$filter" --include-managed "$tree"; }
run_find() { find "$tree" -xdev \( "${find_expr[@]}" \) -print; }
run_fd() { fdfind -j1 --hidden --no-ignore --one-file-system --ignore-case --regex "$regex" "$tree"; }
run_bare() { "$bare" "$tree"; }
names=(bare scan find fd)
declare -A label=([bare]="bare walk" [scan]="fernwick-scan" [find]="find" [fd]="fdfind -j1")

echo "Tree:     $tree ($(cat "$tree.made"))"
echo "Machine:  $(nproc) cores, $(uname -sr), $(findmnt -no FSTYPE -T "$tree" 2>/dev/null || echo '?') file system, LANG=${LANG:-}"
echo "Load:     $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min) before the run"
shown=
for p in "${patterns[@]}"; do shown+="${shown:+ -o }-iname '$p'"; done
echo "find:     find TREE -xdev \\( $shown \\)"
echo "fdfind:   fdfind -j1 --hidden --no-ignore --one-file-system --ignore-case --regex '$regex' TREE"

# --- Warm-up and agreement ------------------------------------------------------
# These runs read the whole tree into the cache and check that the three tools
# find the same files. fernwick-scan lists each file once; its output is still
# made unique first, so that the check compares paths, not report counts.
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
entries=$(run_bare)
"$scan" -f "$filter" --include-managed -0 "$tree" 2>/dev/null | sort -zu >"$out/scan"
find "$tree" -xdev \( "${find_expr[@]}" \) -print0 | sort -z >"$out/find"
fdfind -0 -j1 --hidden --no-ignore --one-file-system --ignore-case --regex "$regex" "$tree" | sort -z >"$out/fd"
count() { tr -cd '\0' <"$1" | wc -c; }
reports=$("$scan" -f "$filter" --include-managed "$tree" 2>&1 >/dev/null)
echo "Entries:  $entries (bare walk); fernwick-scan: $reports"
echo "Matches:  fernwick-scan $(count "$out/scan") unique paths, find $(count "$out/find"), fdfind $(count "$out/fd")"
if ! cmp -s "$out/scan" "$out/find" || ! cmp -s "$out/scan" "$out/fd"; then
    echo "MISMATCH: the tools do not report the same files" >&2
    exit 1
fi

# --- Timing ---------------------------------------------------------------------
# Rounds of one run of each tool, so that a disturbance from elsewhere on the
# machine spreads over all of them instead of hitting one tool's runs.
TIMEFORMAT='%R %U %S'
declare -A wall user sys
for ((round = 1; round <= reps; ++round)); do
    for n in "${names[@]}"; do
        t=$({ time "run_$n" >/dev/null 2>&1; } 2>&1)
        read -r w u s <<<"$t"
        wall[$n]+="$w "
        user[$n]+="$u "
        sys[$n]+="$s "
    done
done

median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo
echo "Medians of $reps runs, seconds (wall, user, system; wall of every run):"
# CPU time (user + system) as well: on a machine shared with other work it
# moves less than the wall time does.
declare -A med cpu
for n in "${names[@]}"; do
    med[$n]=$(median "${wall[$n]}")
    sums=
    read -r -a us <<<"${user[$n]}"
    read -r -a ss <<<"${sys[$n]}"
    for ((k = 0; k < ${#us[@]}; ++k)); do sums+="$(awk -v u="${us[k]}" -v s="${ss[k]}" 'BEGIN { print u + s }') "; done
    cpu[$n]=$(median "$sums")
    printf '  %-14s %6.3f  %6.3f  %6.3f   [%s]\n' "${label[$n]}" "${med[$n]}" "$(median "${user[$n]}")" \
        "$(median "${sys[$n]}")" "${wall[$n]% }"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# The same ratio taken within each round, then the median: the tools of one
# round ran under much the same load, so this moves least of all.
paired() {
    read -r -a a <<<"${wall[scan]}"
    read -r -a b <<<"${wall[$1]}"
    local rs=
    for ((k = 0; k < ${#a[@]}; ++k)); do rs+="$(awk -v x="${a[k]}" -v y="${b[k]}" 'BEGIN { print x / y }') "; done
    printf '%.2f' "$(median "$rs")"
}
echo
echo "Ratios                        wall   CPU (user + system)   wall, round by round"
for pair in "bare:bare walk  " "find:find       " "fd:fdfind -j1 "; do
    n=${pair%%:*}
    echo "  fernwick-scan / ${pair#*:}  $(ratio "${med[scan]}" "${med[$n]}")   $(ratio "${cpu[scan]}" "${cpu[$n]}")                  $(paired "$n")"
done
echo "  (target: fernwick-scan within 1.30 x the bare walk)"
echo "Load:     $(cut -d' ' -f1-3 /proc/loadavg) after the run"
