#!/bin/bash
# The walk's memory: fernwick-scan's peak (Maximum resident set size) and wall
# time over one folder of 2,000,000 files and over a chain of 20,000 nested
# folders, against the same shapes ten times smaller, on one thread, on the
# threads left to the scanner and on 16, warm cache. A walk whose memory is
# bounded keeps its peak from growing with the folder's size or the chain's
# depth beyond what its output needs; the last table gives the growth per
# entry (or level) between the small and the big shape.
#
#   bench/walk_memory_bench.sh [-n REPETITIONS] [-d DIR] [-b BUILD_DIR]
#
# The big folder is scanned twice: as a subfolder of the root (a thread may
# take it whole) and as the root itself (the walk reads it). The trees are made once, under DIR (default: $TMPDIR or /tmp, then
# fernwick-bounds), each with a NAME.made marker beside it, and reused
# afterwards; remove a tree and its marker to make it anew. They take about
# 2.3 million inodes and 200 MB; the script says so and stops when the file
# system has less room. Every listing goes to /dev/null. With -n each run is
# repeated and the lowest wall time and peak are kept (the machine may be
# shared).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
reps=1
dir=${TMPDIR:-/tmp}/fernwick-bounds
build=$repo/build/default

while getopts "n:d:b:" opt; do
    case $opt in
    n) reps=$OPTARG ;;
    d) dir=$OPTARG ;;
    b) build=$OPTARG ;;
    *) echo "usage: $0 [-n REPETITIONS] [-d DIR] [-b BUILD_DIR]" >&2; exit 2 ;;
    esac
done
[[ $reps =~ ^[1-9][0-9]*$ ]] || { echo "$0: -n needs a positive number" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "$0: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }

# --- Programs -----------------------------------------------------------------
if [[ ! -f $build/CMakeCache.txt ]]; then
    [[ $build == "$repo/build/default" ]] || { echo "$0: $build is not a configured build folder" >&2; exit 1; }
    (cd "$repo" && cmake --preset default >/dev/null)
fi
cmake --build "$build" --target fernwick-scan make_bounds_tree -j2 >/dev/null
scan=$build/cli/fernwick-scan
maker=$build/bench/make_bounds_tree

# --- The trees ----------------------------------------------------------------
# name, then make_bounds_tree's arguments
trees=(
    "flat-2000000|flat --entries 2000000"
    "flat-200000|flat --entries 200000"
    "chain-20000|chain --depth 20000"
    "chain-2000|chain --depth 2000"
    "chain-20000-files3|chain --depth 20000 --files 3"
    "chain-2000-files3|chain --depth 2000 --files 3"
)
mkdir -p "$dir"
missing=0
for t in "${trees[@]}"; do [[ -f $dir/${t%%|*}.made ]] || missing=1; done
if ((missing)); then
    # What the missing trees need at most, with room to spare: an inode a file
    # or folder, and the big folder's own blocks (about 40 bytes a name).
    need_inodes=2400000
    need_kb=400000
    read -r free_inodes < <(df --output=iavail "$dir" | tail -1)
    read -r free_kb < <(df --output=avail -k "$dir" | tail -1)
    echo "Room:     $free_inodes inodes and $((free_kb / 1024)) MiB free on $(findmnt -no TARGET -T "$dir") (the trees need about $need_inodes and $((need_kb / 1024)) MiB)"
    if ((free_inodes < need_inodes || free_kb < need_kb)); then
        echo "$0: not enough room in $dir for the trees; give another folder with -d" >&2
        exit 1
    fi
fi
for t in "${trees[@]}"; do
    name=${t%%|*}
    read -r -a args <<<"${t#*|}"
    tree=$dir/$name
    # Made under another name and renamed when complete, so that an interrupted
    # run never leaves a half tree that looks finished.
    if [[ ! -f $tree.made ]]; then
        if [[ -e $tree || -e $tree.partial ]]; then
            echo "$0: $tree or $tree.partial exists but is not a finished tree; remove it first" >&2
            exit 1
        fi
        echo "Making $tree (once)..."
        start=$(date +%s.%N)
        "$maker" "${args[0]}" "$tree.partial" "${args[@]:1}" >"$tree.made.partial"
        echo "          $(cat "$tree.made.partial"), in $(echo "$(date +%s.%N) - $start" | bc) s"
        mv "$tree.partial" "$tree"
        mv "$tree.made.partial" "$tree.made"
    fi
done

echo "Machine:  $(nproc) cores, $(uname -sr), $(findmnt -no FSTYPE -T "$dir") at $dir"
echo "Load:     $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min) before the run"

# --- The runs -----------------------------------------------------------------
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Nothing the scan reads from the user's settings (its own kinds) changes it.
export XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

# Sets wall (seconds) and rss (KiB) to the best of $reps runs, found to the
# files the scan counted.
measure() {
    local tree=$1 filter=$2 threads=$3 r
    local targs=()
    [[ $threads == auto ]] || targs=(--threads "$threads")
    wall="" rss=""
    for ((r = 0; r < reps; ++r)); do
        /usr/bin/time -v -o "$scratch/time" "$scan" -f "$filter" --include-managed "${targs[@]}" "$tree" \
            >/dev/null 2>"$scratch/err" || { echo "$0: fernwick-scan failed on $tree:" >&2; cat "$scratch/err" >&2; exit 1; }
        local w m
        w=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + p[i]; print s}' "$scratch/time")
        m=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$scratch/time")
        [[ -z $wall ]] || (($(echo "$w < $wall" | bc))) && wall=$w
        [[ -z $rss ]] || ((m < rss)) && rss=$m
    done
    found=$(tail -1 "$scratch/err")
}

declare -A peak
printf '\n%-26s %-7s %-8s %9s %12s  %s\n' "tree" "filter" "threads" "wall s" "peak MiB" "fernwick-scan's summary"
run() {
    local name=$1 path=$2 filter=$3 threads=$4
    measure "$path" "$filter" "$threads"
    peak[$name,$filter,$threads]=$rss
    printf '%-26s %-7s %-8s %9.2f %12.1f  %s\n' "$name" "$filter" "$threads" "$wall" "$(echo "$rss / 1024" | bc -l)" "$found"
}
empty=$scratch/empty
mkdir "$empty"
# The start-up's own peak, over an empty folder.
for threads in 1 auto 16; do run "(an empty folder)" "$empty" '*.tmp' "$threads"; done
for t in "${trees[@]}"; do
    name=${t%%|*}
    for threads in 1 auto 16; do run "$name" "$dir/$name" '*.tmp' "$threads"; done
    if [[ $name == flat-* ]]; then
        for threads in 1 auto 16; do run "$name" "$dir/$name" '*' "$threads"; done
        for filter in '*.tmp' '*'; do
            for threads in 1 auto 16; do run "$name/files" "$dir/$name/files" "$filter" "$threads"; done
        done
    fi
done

# --- Growth -------------------------------------------------------------------
# The peak's growth from the small shape to the big one, over what was added:
# bytes an entry (a file of the flat folder) or a level (of the chains).
echo
printf '%-40s %-7s %-8s %14s %14s %14s\n' "big against small" "filter" "threads" "peak small MiB" "peak big MiB" "growth"
growth() {
    local big=$1 small=$2 added=$3 unit=$4 filter=$5 threads a b
    for threads in 1 auto 16; do
        a=${peak[$small,$filter,$threads]} b=${peak[$big,$filter,$threads]}
        printf '%-40s %-7s %-8s %14.1f %14.1f %9.1f B/%s\n' "$big / $small" "$filter" "$threads" \
            "$(echo "$a / 1024" | bc -l)" "$(echo "$b / 1024" | bc -l)" "$(echo "($b - $a) * 1024 / $added" | bc -l)" "$unit"
    done
}
growth flat-2000000 flat-200000 1800000 entry '*.tmp'
growth flat-2000000 flat-200000 1800000 entry '*'
growth flat-2000000/files flat-200000/files 1800000 entry '*.tmp'
growth flat-2000000/files flat-200000/files 1800000 entry '*'
growth chain-20000 chain-2000 18000 level '*.tmp'
growth chain-20000-files3 chain-2000-files3 18000 level '*.tmp'
echo
echo "Load:     $(cut -d' ' -f1-3 /proc/loadavg) after the run"
