#!/bin/bash
# Removal into the Trash: fernwick-scan --trash and the scanner's remover against
# gio trash, on the same files, on the same file system.
#
#   bench/trash_bench.sh [-n ROUNDS] [-d FOLDER] [-b BUILD_DIR] [-f FILES] [-F FOLDERS]
#
# Each round makes FILES empty "*.tmp" files (default 100,000) in FOLDERS leaf
# folders (default 1,000) anew for each contender (make_found_tree, untimed,
# followed by sync), and times:
#   fernwick-scan --trash TREE       the walk, the checks, the Trash and the journal
#   trash_remove_bench TREE          the same removal without the walk (the scan
#                                    before it untimed): the scanner's removal
#                                    service with Disposal::Trash and the journal
#   xargs -0 gio trash -- < LIST     GLib's Trash, fed a list made beforehand
#                                    (untimed)
# The contenders take turns, each round starting with the next one. After each
# run every file must be gone from the tree and be in the scratch Trash with its
# info file, and fernwick's journal must hold one entry per file; the Trash is
# then moved aside (removed at the end) and the journal removed, untimed. HOME
# and XDG_DATA_HOME point to a scratch folder in FOLDER (default: $TMPDIR or
# /tmp), beside the tree, so that every contender uses the home Trash of the
# tree's own file system; the user's own Trash, and the file system's
# top-level one, are checked to be untouched. The programs come from BUILD_DIR (default: build/default, the
# default preset), brought up to date first.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
rounds=5
dir=${TMPDIR:-/tmp}
build=$repo/build/default
files=100000
folders=1000

usage="usage: $0 [-n ROUNDS] [-d FOLDER] [-b BUILD_DIR] [-f FILES] [-F FOLDERS]"
while getopts "n:d:b:f:F:" opt; do
    case $opt in
    n) rounds=$OPTARG ;;
    d) dir=$OPTARG ;;
    b) build=$OPTARG ;;
    f) files=$OPTARG ;;
    F) folders=$OPTARG ;;
    *) echo "$usage" >&2; exit 2 ;;
    esac
done
for n in "$rounds" "$files" "$folders"; do
    [[ $n =~ ^[1-9][0-9]*$ ]] || { echo "$0: -n, -f and -F need positive numbers" >&2; exit 2; }
done
command -v gio >/dev/null || { echo "$0: gio is missing (apt-get install libglib2.0-bin)" >&2; exit 1; }

# --- Programs -----------------------------------------------------------------
if [[ ! -f $build/CMakeCache.txt ]]; then
    [[ $build == "$repo/build/default" ]] || { echo "$0: $build is not a configured build folder" >&2; exit 1; }
    (cd "$repo" && cmake --preset default >/dev/null)
fi
cmake --build "$build" --target fernwick-scan make_found_tree trash_remove_bench -j2 >/dev/null
scan=$build/cli/fernwick-scan
remover=$build/bench/trash_remove_bench
maker=$build/bench/make_found_tree

# --- The Trash that must stay untouched ---------------------------------------
# Read before HOME and XDG_DATA_HOME are changed.
own_trash=${XDG_DATA_HOME:-$HOME/.local/share}/Trash
mount=$(findmnt -no TARGET -T "$dir")
top_trash=${mount%/}/.Trash-$(id -u)
entries() { if [[ -d $1 ]]; then find "$1" -mindepth 1 -maxdepth 1 | wc -l; else echo absent; fi; }
own_before="$(entries "$own_trash/files") $(entries "$top_trash/files")"

# --- A scratch home beside the tree ---------------------------------------------
scratch=$(mktemp -d "$dir/fernwick-trash-bench-XXXXXX")
trap 'echo "Removing $scratch ..."; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/data" "$scratch/config" "$scratch/cache" "$scratch/spent"
export HOME=$scratch/home XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache
tree=$scratch/tree
trash=$XDG_DATA_HOME/Trash
journals=$XDG_DATA_HOME/fernwick/journals
[[ $(stat -c %d "$scratch/data") == $(stat -c %d "$scratch") ]] || { echo "$0: the scratch folder spans file systems" >&2; exit 1; }

echo "Files:    $files empty files in $folders folders, below $tree"
echo "Machine:  $(nproc) cores, $(uname -sr), $(findmnt -no FSTYPE -T "$dir") file system, LANG=${LANG:-}"
echo "gio:      $(gio version 2>/dev/null || echo '?') (GLib), xargs -0 gio trash -- < LIST"
echo "Load:     $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min) before the run"

make_tree() {
    "$maker" "$tree" --files "$files" --folders "$folders" >/dev/null
    sync
}

# Every file left the tree and is in the scratch Trash with an info file.
check_trashed() {
    local left in_files in_info
    left=$(find "$tree" -type f | wc -l)
    in_files=$(entries "$trash/files")
    in_info=$(entries "$trash/info")
    if [[ $left != 0 || $in_files != "$files" || $in_info != "$files" ]]; then
        echo "$0: $1 left $left files in the tree; the scratch Trash holds $in_files files and $in_info info files" >&2
        exit 1
    fi
}

# One journal for the run, one entry (E) a file.
check_journal() {
    local lines
    lines=$(cat "$journals"/*.journal | grep -c $'^E\t')
    if [[ $lines != "$files" ]]; then
        echo "$0: $1 wrote $lines journal entries for $files files" >&2
        exit 1
    fi
}

# The Trash and what is left of the tree are moved aside, and removed only at
# the end: removing 200,000 entries takes long on a disk that discards what is
# freed, and would still be under way while the next contender runs.
empty_trash() {
    local spent
    spent=$(mktemp -d "$scratch/spent/XXXXXX")
    mv "$trash" "$spent/Trash"
    mv "$tree" "$spent/tree"
    rm -rf "$XDG_DATA_HOME/fernwick" "$scratch/list"
}

TIMEFORMAT='%R %U %S'
run_scan() {
    make_tree
    local t
    t=$({ time "$scan" -f "*.tmp" --trash "$tree" >/dev/null 2>"$scratch/err"; } 2>&1)
    grep -q ", $files removed, 0 not removed\$" "$scratch/err" || { echo "$0: fernwick-scan said: $(cat "$scratch/err")" >&2; exit 1; }
    check_trashed fernwick-scan
    check_journal fernwick-scan
    empty_trash
    echo "$t"
}
run_remover() {
    make_tree
    local out n w c
    out=$("$remover" "$tree")
    read -r n w c <<<"$out"
    [[ $n == "$files" ]] || { echo "$0: trash_remove_bench said: $out" >&2; exit 1; }
    check_trashed trash_remove_bench
    check_journal trash_remove_bench
    empty_trash
    echo "$w $c 0"
}
run_gio() {
    make_tree
    find "$tree" -type f -print0 >"$scratch/list"
    local t
    t=$({ time xargs -0 gio trash -- <"$scratch/list" 2>"$scratch/err"; } 2>&1) ||
        { echo "$0: gio trash said: $(cat "$scratch/err")" >&2; exit 1; }
    check_trashed "gio trash"
    # gio names the file by its place, as the freedesktop.org Trash has it.
    local info
    info=$(find "$trash/info" -name '*.trashinfo' -print -quit)
    grep -q "^Path=$tree/" "$info" || { echo "$0: gio's info file $info does not name the tree" >&2; exit 1; }
    empty_trash
    echo "$t"
}

# --- Rounds -------------------------------------------------------------------
names=(scan remover gio)
declare -A label=([scan]="fernwick-scan --trash" [remover]="cRemovalService (no walk)" [gio]="gio trash")
declare -A wall cpu
ratios=
echo
printf 'round  %-24s %-24s %-24s fernwick-scan / gio\n' "fernwick-scan (CPU)" "cSafeRemover (CPU)" "gio trash (CPU)"
for ((round = 1; round <= rounds; ++round)); do
    declare -A w=() c=()
    for ((k = 0; k < ${#names[@]}; ++k)); do
        n=${names[(round - 1 + k) % ${#names[@]}]}
        out=$("run_$n")
        read -r rw ru rs <<<"$out"
        w[$n]=$rw
        c[$n]=$(awk -v u="$ru" -v s="$rs" 'BEGIN { print u + s }')
        wall[$n]+="$rw "
        cpu[$n]+="${c[$n]} "
    done
    r=$(awk -v a="${w[scan]}" -v b="${w[gio]}" 'BEGIN { printf "%.3f", a / b }')
    ratios+="$r "
    printf '%5d  %8.3f s (%7.3f)      %8.3f s (%7.3f)      %8.3f s (%7.3f)      %5.3f\n' "$round" \
        "${w[scan]}" "${c[scan]}" "${w[remover]}" "${c[remover]}" "${w[gio]}" "${c[gio]}" "$r"
done

median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo
echo "Medians of $rounds rounds (wall, CPU = user + system), seconds:"
for n in "${names[@]}"; do
    printf '  %-24s %8.3f  %8.3f\n' "${label[$n]}" "$(median "${wall[$n]}")" "$(median "${cpu[$n]}")"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
echo "Ratios:   fernwick-scan / gio trash $(ratio "$(median "${wall[scan]}")" "$(median "${wall[gio]}")") (of the medians)," \
    "$(median "$ratios") (round by round), CPU $(ratio "$(median "${cpu[scan]}")" "$(median "${cpu[gio]}")")"
echo "          cSafeRemover / gio trash $(ratio "$(median "${wall[remover]}")" "$(median "${wall[gio]}")") (of the medians)"
echo "          (target: fernwick-scan faster than gio trash, below 1)"

own_after="$(entries "$own_trash/files") $(entries "$top_trash/files")"
if [[ $own_after != "$own_before" ]]; then
    echo "$0: the user's own Trash or $top_trash changed during the run ($own_before -> $own_after)" >&2
    exit 1
fi
echo "Checked:  the user's Trash ($own_trash) and $top_trash untouched ($own_before entries)"
echo "Load:     $(cut -d' ' -f1-3 /proc/loadavg) after the run"
