# Sourced by the benchmarks over the folder-walk tree: brings fernwick-scan,
# make_tree and bare_walk up to date in $build (configuring the default preset
# when $build is the default folder and not configured yet) and makes the tree
# at $tree once. Sets scan and bare to the two programs.

if [[ ! -f $build/CMakeCache.txt ]]; then
    [[ $build == "$repo/build/default" ]] || { echo "$0: $build is not a configured build folder" >&2; exit 1; }
    (cd "$repo" && cmake --preset default >/dev/null)
fi
cmake --build "$build" --target fernwick-scan make_tree bare_walk -j2 >/dev/null
scan=$build/cli/fernwick-scan
bare=$build/bench/bare_walk

# Made under another name and renamed when complete, so that an interrupted run
# never leaves a half tree that looks finished.
if [[ ! -f $tree.made ]]; then
    if [[ -e $tree || -e $tree.partial ]]; then
        echo "$0: $tree or $tree.partial exists but is not a finished benchmark tree; remove it first" >&2
        exit 1
    fi
    echo "Making the tree in $tree (once)..."
    "$build/bench/make_tree" "$tree.partial" >"$tree.made.partial"
    mv "$tree.partial" "$tree"
    mv "$tree.made.partial" "$tree.made"
fi
