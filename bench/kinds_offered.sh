#!/bin/bash
# What fernwick-scan's default kinds offer on real trees, and whether they
# offer what the real programs leave: run by hand, as root on Debian 12.
#
#   bench/kinds_offered.sh [-b BUILD_DIR] [-s SOURCE_CACHE] [TREE...]
#
# 1. Leftovers made by the programs that leave them (cp --backup, mv -b,
#    install -b, a patch whose hunk fails, a Vim killed in tmux and one still
#    editing, a crash of sleep with core dumps on) beside files that only look
#    like them; every leftover must be offered and no look-alike.
# 2. Each TREE (default: /usr, the benchmark npm tree of bench/npm_tree.sh, and
#    the Debian sources of python3.11 and vim, fetched once with apt-get source
#    into SOURCE_CACHE, default /var/cache/fernwick/sources): every file
#    offered, with its reason, and the summary's line of look-alikes. Each tree
#    is scanned as a user would (trees that a tool manages left out) and with
#    --include-managed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=$repo/build/default
sources=/var/cache/fernwick/sources

while getopts "b:s:" opt; do
    case $opt in
    b) build=$OPTARG ;;
    s) sources=$OPTARG ;;
    *) echo "usage: $0 [-b BUILD_DIR] [-s SOURCE_CACHE] [TREE...]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
cmake --build "$build" --target fernwick-scan -j2 >/dev/null
scan=$build/cli/fernwick-scan
for tool in tmux vim patch python3; do
    command -v $tool >/dev/null || { echo "$0: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done

# The plain default list, to compare with.
plain='*.~*|~*.*|*.*~|*.---|*.tmp|*._mp|*.old|*.syd|*.chk|*.gid|*._mp|0???????.nch|*.pf'

work=$(mktemp -d)
cleanup() { tmux -S "$work/tmux.sock" kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
# The administrator's own catalogues of this user must not count.
export XDG_CONFIG_HOME=$work/config

offered() { # the paths offered below $1, with their reasons, one a line
    "$scan" --json "${@:2}" "$1" 2>/dev/null |
        python3 -c 'import json, sys
for line in sys.stdin:
    r = json.loads(line)
    print(r["path"] + "\t" + r.get("reason", ""))'
}

# --- 1. Leftovers made by the real programs -------------------------------------
made=$work/made
mkdir -p "$made"
cd "$made"
for f in a.txt b.txt c.txt d.txt gone.txt; do echo one >$f; done
echo two >new
cp --backup=simple new a.txt
cp --backup=numbered new b.txt && cp --backup=numbered new b.txt
cp new moved && mv -b moved c.txt
install -b -m 644 new d.txt
cp --backup=simple new gone.txt && rm gone.txt # its backup may be the only copy left
printf 'one\ntwo\nthree\n' >main.c
printf -- '--- main.c\n+++ main.c\n@@ -1,3 +1,3 @@\n one\n-TWO\n+2\n three\n' >fix.diff
patch -p0 <fix.diff >/dev/null || true
echo 'These changes were rejected at the review.' >review.rej
echo '{"$schema": "https://json-schema.org/draft/2020-12/schema"}' >core
mkdir crash
(cd crash && ulimit -c unlimited && { sleep 30 & pid=$!; sleep 0.3; kill -SEGV $pid; wait $pid; }) 2>/dev/null || true
echo dead >dead.txt
echo live >live.txt
tmux -S "$work/tmux.sock" new-session -d -s dead "cd '$made' && HOME='$work' exec vim -u NONE -i NONE -N dead.txt"
tmux -S "$work/tmux.sock" new-session -d -s live "cd '$made' && HOME='$work' exec vim -u NONE -i NONE -N live.txt"
for _ in $(seq 50); do [[ -e .dead.txt.swp && -e .live.txt.swp ]] && break; sleep 0.1; done
kill -KILL "$(tmux -S "$work/tmux.sock" display-message -p -t dead '#{pane_pid}')"
sleep 0.3
cd "$repo"

echo "== Leftovers made by cp, mv, install, patch, Vim and a crash ($(ls -A "$made" | wc -l) entries; core pattern: $(cat /proc/sys/kernel/core_pattern))"
ls -A "$made" | paste -sd' '
offered "$made" | sed "s|^$made/||" | sort
"$scan" --summary "$made" 2>/dev/null | grep -i "look like\|looks like" || true
echo "-- the plain list (-f, the old default): $("$scan" -f "$plain" "$made" 2>/dev/null | wc -l) files"
"$scan" -f "$plain" "$made" 2>/dev/null | sed "s|^$made/|   |" | sort

# --- 2. Real trees --------------------------------------------------------------
if (($# == 0)); then
    . "$here/npm_tree.sh"
    mkdir -p "$sources"
    for package in python3.11 vim; do
        if ! compgen -G "$sources/$package-[0-9]*/" >/dev/null; then
            (cd "$sources" && apt-get source -q "$package" >/dev/null 2>&1)
        fi
    done
    # The npm project, whose node_modules a user's scan leaves out.
    set -- /usr "$npm_dir" "$sources"/python3.11-*/ "$sources"/vim-*/
fi
for tree in "$@"; do
    tree=${tree%/}
    echo
    echo "== $tree ($(find "$tree" -xdev | wc -l) entries)"
    for how in "" --include-managed; do
        echo "-- ${how:-as a user scans it}: $(offered "$tree" $how | wc -l) offered"
        offered "$tree" $how | sed 's/^/   /'
        "$scan" --summary $how "$tree" 2>/dev/null | grep -i "look like\|looks like" | sed 's/^/   /' || true
        echo "   the plain list (-f): $("$scan" -f "$plain" $how "$tree" 2>/dev/null | wc -l) files"
        "$scan" -f "$plain" $how "$tree" 2>/dev/null | sed 's/^/     /'
    done
done
