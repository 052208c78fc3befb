#!/bin/bash
# The window benchmarks, offscreen: a scan from the window against fernwick-scan
# over a tree of a million found files, "Remove Selected" of 100,000 ticked
# files against xargs rm, and the same into the Trash against gio trash.
#
#   bench/window_bench.sh [-n ROUNDS] [-t TREE] [-b BUILD_DIR] [-x] [-j THREADS] [scan|remove|trash|all]
#
# With -x the window runs on an X server of its own (Xvfb) instead of
# offscreen: painting there costs more, and that is what users see. With
# -j the scan runs on that many threads, in the window and in fernwick-scan
# alike (default: left to the scanner).
# TREE (default: $TMPDIR or /tmp, then fernwick-found-tree) is made on the first
# run and reused afterwards; remove it and TREE.made to make it anew. The removal
# benchmark makes its files itself, in a scratch folder that it removes. The
# programs come from BUILD_DIR (default: build/default, the default preset),
# brought up to date first. HOME and the XDG folders point to a scratch folder
# for the run, so that nothing the window writes lands in the user's own.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
rounds=3
tree=${TMPDIR:-/tmp}/fernwick-found-tree
build=$repo/build/default

xserver=no
threads=()
while getopts "n:t:b:xj:" opt; do
    case $opt in
    n) rounds=$OPTARG ;;
    t) tree=$OPTARG ;;
    b) build=$OPTARG ;;
    x) xserver=yes ;;
    j) threads=(--threads "$OPTARG") ;;
    *) echo "usage: $0 [-n ROUNDS] [-t TREE] [-b BUILD_DIR] [-x] [-j THREADS] [scan|remove|trash|all]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
what=${1:-all}
[[ $what =~ ^(scan|remove|trash|all)$ ]] || { echo "$0: say scan, remove, trash or all" >&2; exit 2; }
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "$0: -n needs a positive number" >&2; exit 2; }

# --- Programs -----------------------------------------------------------------
if [[ ! -f $build/CMakeCache.txt ]]; then
    [[ $build == "$repo/build/default" ]] || { echo "$0: $build is not a configured build folder" >&2; exit 1; }
    (cd "$repo" && cmake --preset default >/dev/null)
fi
cmake --build "$build" --target fernwick-scan make_found_tree window_scan_bench window_remove_bench -j2 >/dev/null

# --- A scratch home -------------------------------------------------------------
scratch=$(mktemp -d)
xvfb=""
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/data" "$scratch/config" "$scratch/cache" "$scratch/runtime" "$scratch/work"
chmod 700 "$scratch/runtime"
export HOME=$scratch/home XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config
export XDG_CACHE_HOME=$scratch/cache XDG_RUNTIME_DIR=$scratch/runtime QT_QPA_PLATFORM=offscreen
if [[ $xserver == yes ]]; then
    command -v Xvfb >/dev/null || { echo "$0: -x needs Xvfb (make deps installs it)" >&2; exit 1; }
    display=:$((90 + RANDOM % 100))
    Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X${display#:} ]] && break; sleep 0.1; done
    [[ -e /tmp/.X11-unix/X${display#:} ]] || { echo "$0: Xvfb did not start on $display" >&2; exit 1; }
    export DISPLAY=$display QT_QPA_PLATFORM=xcb
fi

echo "Machine:  $(nproc) cores, $(uname -sr), LANG=${LANG:-}, Qt platform $QT_QPA_PLATFORM"
echo "Load:     $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min) before the run"

# --- Scanning -------------------------------------------------------------------
if [[ $what == scan || $what == all ]]; then
    # Made under another name and renamed when complete, so that an interrupted
    # run never leaves a half tree that looks finished.
    if [[ ! -f $tree.made ]]; then
        if [[ -e $tree || -e $tree.partial ]]; then
            echo "$0: $tree or $tree.partial exists but is not a finished benchmark tree; remove it first" >&2
            exit 1
        fi
        echo "Making the tree in $tree (once)..."
        "$build/bench/make_found_tree" "$tree.partial" >"$tree.made.partial"
        mv "$tree.partial" "$tree"
        mv "$tree.made.partial" "$tree.made"
    fi
    echo
    echo "=== Scanning from the window: $(cat "$tree.made") ($(findmnt -no FSTYPE -T "$tree" 2>/dev/null || echo '?'))"
    "$build/bench/window_scan_bench" "$tree" --scan "$build/cli/fernwick-scan" --rounds "$rounds" --files 1000000 "${threads[@]}"
fi

# --- Removing -------------------------------------------------------------------
if [[ $what == remove || $what == all ]]; then
    echo
    echo "=== Removing from the window ($(findmnt -no FSTYPE -T "$scratch/work" 2>/dev/null || echo '?'))"
    "$build/bench/window_remove_bench" --files 100000 --folders 1000 --rounds "$rounds" --dir "$scratch/work"
fi
if [[ $what == trash || $what == all ]]; then
    command -v gio >/dev/null || { echo "$0: gio (libglib2.0-bin) is missing" >&2; exit 1; }
    echo
    echo "=== Removing from the window into the Trash ($(findmnt -no FSTYPE -T "$scratch/work" 2>/dev/null || echo '?'))"
    "$build/bench/window_remove_bench" --files 100000 --folders 1000 --rounds "$rounds" --dir "$scratch/work" --trash
fi
echo
echo "Load:     $(cut -d' ' -f1-3 /proc/loadavg) after the run"
