#!/bin/bash
# The memory an undo takes: fernwick-scan --trash of many files, then
# fernwick-scan --undo of them all under /usr/bin/time -v, which gives the
# undo's peak resident set (and its time).
#
#   bench/undo_memory_bench.sh [-f FILES] [-F FOLDERS] [-d FOLDER] [-s FERNWICK_SCAN] [-m MAKE_FOUND_TREE]
#
# FILES empty "*.tmp" files (default 2,000,000) in FOLDERS leaf folders
# (default 20,000) are made below a scratch folder in FOLDER (default: $TMPDIR
# or /tmp), with HOME and XDG_DATA_HOME pointing there too, so that the files go
# to a scratch home Trash on the tree's own file system and the journals to a
# scratch data folder; the user's own are never touched. The --trash run is
# timed too (its peak resident set as well). Afterwards every file must be back
# in the tree and the scratch Trash empty. The programs default to those of
# build/default (brought up to date first); -s and -m take others, to measure
# an earlier build.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
dir=${TMPDIR:-/tmp}
files=2000000
folders=20000
scan=
maker=

usage="usage: $0 [-f FILES] [-F FOLDERS] [-d FOLDER] [-s FERNWICK_SCAN] [-m MAKE_FOUND_TREE]"
while getopts "f:F:d:s:m:" opt; do
    case $opt in
    f) files=$OPTARG ;;
    F) folders=$OPTARG ;;
    d) dir=$OPTARG ;;
    s) scan=$OPTARG ;;
    m) maker=$OPTARG ;;
    *) echo "$usage" >&2; exit 2 ;;
    esac
done
[[ -x /usr/bin/time ]] || { echo "$0: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
if [[ -z $scan || -z $maker ]]; then
    build=$repo/build/default
    [[ -f $build/CMakeCache.txt ]] || (cd "$repo" && cmake --preset default >/dev/null)
    cmake --build "$build" --target fernwick-scan make_found_tree -j2 >/dev/null
    scan=${scan:-$build/cli/fernwick-scan}
    maker=${maker:-$build/bench/make_found_tree}
fi

scratch=$(mktemp -d "$dir/fernwick-undo-bench-XXXXXX")
trap 'echo "Removing $scratch ..."; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/data"
export HOME=$scratch/home XDG_DATA_HOME=$scratch/data
tree=$scratch/tree
trash=$XDG_DATA_HOME/Trash

echo "Files:    $files empty files in $folders folders, below $tree"
echo "Program:  $scan"
echo "Machine:  $(nproc) cores, $(uname -sr), $(findmnt -no FSTYPE -T "$dir") file system"
echo "Load:     $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min) before the run"
"$maker" "$tree" --files "$files" --folders "$folders" >/dev/null

# The figures of /usr/bin/time -v that tell: wall time, CPU, peak resident set.
figures() {
    awk -F': ' '/Elapsed \(wall clock\)/ { w = $2 } /User time/ { u = $2 } /System time/ { s = $2 }
                /Maximum resident set size/ { m = $2 }
                END { printf "wall %s, user %s s, system %s s, peak RSS %.1f MiB\n", w, u, s, m / 1024 }' "$1"
}

/usr/bin/time -v -o "$scratch/trash.time" "$scan" -f "*.tmp" --trash "$tree" >/dev/null 2>"$scratch/trash.err" || true
tail -1 "$scratch/trash.err"
echo "--trash:  $(figures "$scratch/trash.time")"
in_trash=$(find "$trash/files" -mindepth 1 -maxdepth 1 | wc -l)
[[ $in_trash == "$files" ]] || { echo "$0: the Trash holds $in_trash files of $files" >&2; exit 1; }

/usr/bin/time -v -o "$scratch/undo.time" "$scan" --undo >/dev/null 2>"$scratch/undo.err" || true
tail -1 "$scratch/undo.err"
echo "--undo:   $(figures "$scratch/undo.time")"
back=$(find "$tree" -type f | wc -l)
left=$(find "$trash/files" -mindepth 1 -maxdepth 1 | wc -l)
[[ $back == "$files" && $left == 0 ]] || { echo "$0: $back files back, $left left in the Trash" >&2; exit 1; }
echo "Checked:  all $files files back, the scratch Trash empty"
echo "Load:     $(cut -d' ' -f1-3 /proc/loadavg) after the run"
