#!/bin/bash
# The walk on every core: fernwick-scan against a floor of the same thread
# count, side by side in one run, over the walk's tree (bench/walk_tree.sh),
# the npm tree (bench/npm_tree.sh) and /usr, warm and cold, on all cores and
# held to two, and on one core the scanner's thread counts against one thread.
#
#   bench/parallel_walk_bench.sh [--rounds R] [--only warm|cold] [--trees LIST]
#                                [--quick] [--tree DIR] [--build DIR] [--scan FILE]
#                                [--core C]
#
#   --rounds R    rounds of one run of every tool, in turns (default 7; 3 with
#                 --quick); the tables give medians, and ratios taken within
#                 each round, then their median
#   --only MODE   warm (everything in memory; the one-core comparison too) or
#                 cold (the page cache dropped before every run; needs root)
#   --trees LIST  comma-separated: walk, npm, usr, or any folder (default
#                 walk,npm,usr)
#   --quick       fewer thread counts (see below)
#   --tree DIR    the walk's tree (default: $TMPDIR or /tmp, then
#                 fernwick-walk-tree; made once)
#   --build DIR   where the programs are built (default build/default)
#   --scan FILE   time this fernwick-scan instead of the build's
#   --core C      the core of the one-core comparison (default 0)
#
# The tools, with N the cores of the case (all the script may use, or 2):
#   bare_walk                  one thread, reads every folder and nothing else
#   shared_stack_walk T        the floor: T threads sharing a stack of open folders
#   fernwick-scan              -f with the plain default list, --include-managed
#                              (the others walk managed trees too), threads left
#                              to it, --threads 1 and --threads T
#   fdfind -jT                 the same list as one regular expression
#   gdu -n -p -x -s            non-interactive, the total only; installed with
#                              apt-get when missing and run as root, else skipped
# T is 1, 2, 4, 8, N (all cores; --quick: 1 and N), cold 2, 4, 8, N (--quick: 8
# and N), up to N. How many threads fernwick-scan chose is not printed by it:
# the script counts the threads it starts (perf's clone3 tracepoint, in runs
# of their own outside the timing) and times the floor at that count too; where
# perf cannot count, the tables compare with the floor at its best and at N.
#
# On the 15-core build VM a full warm run (7 rounds, all trees) took 6 minutes
# and a --quick cold one 5; a full run, warm and cold, comes to about 14, and
# --quick to about 7 (bench/README.md, "A walk on every core").
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
rounds=
only=
trees=walk,npm,usr
quick=no
tree=${TMPDIR:-/tmp}/fernwick-walk-tree
build=$repo/build/default
scan_override=
core=0

usage() {
    echo "usage: $0 [--rounds R] [--only warm|cold] [--trees LIST] [--quick] [--tree DIR] [--build DIR] [--scan FILE] [--core C]" >&2
    exit 2
}
while (($#)); do
    case $1 in
    --rounds) rounds=${2-}; shift ;;
    --only) only=${2-}; shift ;;
    --trees) trees=${2-}; shift ;;
    --quick) quick=yes ;;
    --tree) tree=${2-}; shift ;;
    --build) build=${2-}; shift ;;
    --scan) scan_override=${2-}; shift ;;
    --core) core=${2-}; shift ;;
    *) usage ;;
    esac
    shift
done
[[ -z $rounds ]] && { [[ $quick == yes ]] && rounds=3 || rounds=7; }
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "$0: --rounds needs a positive number" >&2; exit 2; }
[[ $core =~ ^[0-9]+$ ]] && taskset -c "$core" true 2>/dev/null || { echo "$0: --core needs a core this process may use" >&2; exit 2; }
[[ -z $only || $only == warm || $only == cold ]] || { echo "$0: --only takes warm or cold" >&2; exit 2; }
started=$(date +%s)

# --- Programs and trees -------------------------------------------------------
. "$here/walk_tree.sh"
cmake --build "$build" --target shared_stack_walk -j2 >/dev/null
floor=$build/bench/shared_stack_walk
if [[ -n $scan_override ]]; then
    [[ -x $scan_override ]] || { echo "$0: $scan_override is not a program" >&2; exit 1; }
    scan=$scan_override
fi
have_fd=yes
command -v fdfind >/dev/null || { have_fd=no; echo "fdfind is missing (apt-get install fd-find): left out" >&2; }
have_gdu=yes
if ! command -v gdu >/dev/null; then
    if [[ $(id -u) == 0 ]] && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends gdu >/dev/null 2>&1; then
        echo "gdu installed (apt-get install gdu)" >&2
    else
        have_gdu=no
        echo "gdu is missing and cannot be installed here (needs root): left out" >&2
    fi
fi
do_cold=yes
[[ $only == warm ]] && do_cold=no
if [[ $do_cold == yes && $(id -u) != 0 ]]; then
    do_cold=no
    echo "cold: skipped (dropping the page cache needs root)" >&2
fi
do_warm=yes
[[ $only == cold ]] && do_warm=no
# The threads fernwick-scan starts, counted by perf where the kernel lets it.
have_perf=no
if command -v perf >/dev/null && perf stat -x, -e syscalls:sys_enter_clone3 -o /dev/null true 2>/dev/null; then
    have_perf=yes
fi

declare -a tree_paths=()
IFS=, read -r -a tree_names <<<"$trees"
for t in "${tree_names[@]}"; do
    case $t in
    walk) tree_paths+=("$tree") ;;
    npm) . "$here/npm_tree.sh"; tree_paths+=("$npm_tree") ;;
    usr) tree_paths+=(/usr) ;;
    *) [[ -d $t ]] || { echo "$0: $t is not a folder (nor walk, npm or usr)" >&2; exit 2; }; tree_paths+=("$(cd "$t" && pwd)") ;;
    esac
done

# The plain default list as fernwick-scan gets it with -f, and as one regular
# expression over the name for fdfind ("*" any run, "?" one character).
filter='*.~*|~*.*|*.*~|*.---|*.tmp|*._mp|*.old|*.syd|*.chk|*.gid|*._mp|0???????.nch|*.pf'
IFS='|' read -r -a patterns <<<"$filter"
regex=
for p in "${patterns[@]}"; do
    r=
    for ((i = 0; i < ${#p}; ++i)); do
        c=${p:i:1}
        case $c in
        '*') r+='.*' ;;
        '?') r+='.' ;;
        [][\\.^$+{}\(\)\|]) r+="\\$c" ;;
        *) r+=$c ;;
        esac
    done
    regex+=${regex:+|}$r
done
regex="^($regex)\$"

# --- Running one tool ---------------------------------------------------------
# A tool is bare, floor:T, scan:auto, scan:T, fd:T or gdu; $at is the tree and
# pin the taskset prefix of the case (empty for all cores).
at=
pin=()
run() {
    case $1 in
    bare) "${pin[@]}" "$bare" "$at" ;;
    floor:*) "${pin[@]}" "$floor" "$at" "${1#floor:}" ;;
    scan:auto) "${pin[@]}" "$scan" -f "$filter" --include-managed "$at" ;;
    scan:*) "${pin[@]}" "$scan" -f "$filter" --include-managed --threads "${1#scan:}" "$at" ;;
    fd:*) "${pin[@]}" fdfind -j"${1#fd:}" --hidden --no-ignore --one-file-system --ignore-case --regex "$regex" "$at" ;;
    gdu) "${pin[@]}" gdu -n -p -x -s "$at" ;;
    esac
}
label() {
    case $1 in
    bare) echo "bare_walk" ;;
    floor:*) echo "shared_stack_walk ${1#floor:}" ;;
    scan:auto) echo "fernwick-scan, threads left to it" ;;
    scan:*) echo "fernwick-scan --threads ${1#scan:}" ;;
    fd:*) echo "fdfind -j${1#fd:}" ;;
    gdu) echo "gdu -n -p -x -s" ;;
    esac
}
# The thread count a tool runs with, and so the floor it is set against.
threads_of() {
    case $1 in
    bare) echo 1 ;;
    scan:auto) echo "${seen:-?}" ;;
    gdu) echo "$cores" ;; # Go runs on every core the process may use
    *:*) echo "${1#*:}" ;;
    esac
}

drop_caches() { sync; echo 3 >/proc/sys/vm/drop_caches; }
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
loadavg() { cut -d' ' -f1-3 /proc/loadavg; }

# Threads fernwick-scan started in runs of its own: 1 + its clone3 calls, the
# median of three runs (cold: each after the cache is dropped); sets seen
# (empty when not known) and seen_runs. Left to itself it starts threads only
# while folders are slow to read, so a run may differ from the timed ones.
count_threads() {
    seen=
    seen_runs=
    [[ $have_perf == yes ]] || return 0
    local out k runs=3
    out=$(mktemp)
    for ((k = 0; k < runs; ++k)); do
        [[ $cold == yes ]] && drop_caches
        perf stat -x, -e syscalls:sys_enter_clone3 -o "$out" "${pin[@]}" "$scan" -f "$filter" --include-managed "$at" >/dev/null 2>&1 || true
        seen_runs+="$(awk -F, '/clone3/ { print $1 + 1 }' "$out") "
    done
    rm -f "$out"
    seen=$(median "$seen_runs")
    seen=${seen%.*}
}

# bench TOOL...: R rounds of one run of each tool, the first tool of a round
# moving on by one each round; wall times into wall[TOOL], CPU times (user +
# system) into cpu[TOOL].
declare -A wall cpu
bench() {
    local tools=("$@") m=$# r k t w u y
    wall=()
    cpu=()
    for t in "${tools[@]}"; do wall[$t]=""; cpu[$t]=""; done
    if [[ $cold == no ]]; then
        for t in "${tools[@]}"; do run "$t" >/dev/null 2>&1 || true; done
    fi
    TIMEFORMAT='%R %U %S'
    for ((r = 0; r < rounds; ++r)); do
        for ((k = 0; k < m; ++k)); do
            t=${tools[(r + k) % m]}
            [[ $cold == yes ]] && drop_caches
            read -r w u y < <({ time run "$t" >/dev/null 2>&1 || true; } 2>&1)
            wall[$t]+="$w "
            cpu[$t]+="$(awk -v u="$u" -v y="$y" 'BEGIN { print u + y }') "
        done
        printf '.' >&2
    done
}

# ratio A B...: A against the fastest of B... within each round, of the wall
# times (of the CPU times when $measure is cpu); prints the median of the
# rounds' ratios, or "-" when a B was not timed.
measure=wall
round_ratios() {
    local -n times=$measure
    local a=$1 b k
    shift
    local -a as bs
    read -r -a as <<<"${times[$a]}"
    for ((k = 0; k < ${#as[@]}; ++k)); do
        local best=""
        for b in "$@"; do
            read -r -a bs <<<"${times[$b]}"
            best=$(awk -v x="$best" -v y="${bs[k]}" 'BEGIN { print (x == "" || y < x) ? y : x }')
        done
        awk -v x="${as[k]}" -v y="$best" 'BEGIN { print x / y }'
    done
}
ratio() {
    local b
    for b in "${@:2}"; do [[ -n ${wall[$b]-} ]] || { echo "-"; return; }; done
    printf '%.2f' "$(median "$(round_ratios "$@" | paste -sd' ')")"
}
# ratio_rounds A B...: the rounds' ratios themselves.
ratio_rounds() {
    round_ratios "$@" | awk '{ printf "%s%.2f", (NR > 1 ? " " : ""), $1 } END { print "" }'
}
# The floor that was fastest, by its median.
best_floor() {
    local t best="" bt=""
    for t in "${!wall[@]}"; do
        [[ $t == floor:* && -n ${wall[$t]} ]] || continue
        local m
        m=$(median "${wall[$t]}")
        if [[ -z $bt ]] || awk -v a="$m" -v b="$bt" 'BEGIN { exit !(a < b) }'; then
            best=$t
            bt=$m
        fi
    done
    echo "$best"
}
floors_timed() {
    local t
    for t in "${!wall[@]}"; do [[ $t == floor:* && -n ${wall[$t]} ]] && echo "$t"; done
}
fds_timed() {
    local t
    for t in "${!wall[@]}"; do [[ $t == fd:* && -n ${wall[$t]} ]] && echo "$t"; done
}

# counts N LIST...: the thread counts of LIST up to N, and N itself.
counts() {
    local n=$1 c
    shift
    for c in "$@"; do ((c < n)) && echo "$c"; done
    echo "$n"
}

# --- One case: a tree, warm or cold, on a set of cores ----------------------------
# case_table WHERE: times the tools of the case (the tree $at, warm or cold as
# $cold says, on the cores of $pin, $cores of them) and prints its tables.
case_table() {
    local where=$1
    local -a tools=() ts=() fts=()
    local t n
    if [[ $cold == no ]]; then
        if [[ $quick == yes ]]; then ts=($(counts "$cores" 1)); else ts=($(counts "$cores" 1 2 4 8)); fi
        fts=("${ts[@]}")
        tools+=(bare scan:auto)
        for n in "${ts[@]}"; do tools+=(floor:$n scan:$n); done
    else
        if [[ $quick == yes ]]; then ts=($(counts "$cores" 8)); else ts=($(counts "$cores" 2 4 8)); fi
        fts=("${ts[@]}")
        tools+=(scan:auto scan:$cores)
        for n in "${ts[@]}"; do tools+=(floor:$n); done
    fi
    if [[ $have_fd == yes ]]; then for n in "${fts[@]}"; do tools+=(fd:$n); done; fi
    [[ $have_gdu == yes ]] && tools+=(gdu)
    count_threads
    if [[ -n $seen ]]; then
        local have=no
        for t in "${tools[@]}"; do [[ $t == "floor:$seen" ]] && have=yes; done
        [[ $have == yes ]] || tools+=(floor:$seen)
    fi
    # Sorted for the table: by kind, then by thread count.
    mapfile -t tools < <(printf '%s\n' "${tools[@]}" | awk -F: '
        { k = ($1 == "bare") ? 0 : ($1 == "floor") ? 1 : ($1 == "scan") ? 2 : ($1 == "fd") ? 3 : 4
          n = ($2 == "auto") ? -1 : ($2 == "") ? 0 : $2; print k, n, $0 }' | sort -k1,1n -k2,2n | cut -d' ' -f3)

    local load_before
    load_before=$(loadavg)
    printf '%s, %s, %s: %d tools, %d rounds ' "$at" "$([[ $cold == yes ]] && echo cold || echo warm)" "$where" ${#tools[@]} "$rounds" >&2
    bench "${tools[@]}"
    echo >&2

    echo
    echo "### $at, $([[ $cold == yes ]] && echo "cold (page cache dropped before each run)" || echo "warm"), $where"
    echo
    echo "Load average (1, 5, 15 min): $load_before before, $(loadavg) after; $rounds rounds."
    if [[ $have_perf == yes ]]; then
        echo "Threads fernwick-scan started, left to itself (1 + its clone3 calls, untimed runs): ${seen_runs% }."
    else
        echo "Threads fernwick-scan chose: not known (it does not print them, and perf cannot count them here)."
    fi
    echo
    echo "| tool | threads | wall, median | every round | floor at the same count | to that floor, median of the rounds |"
    echo "|---|---:|---:|---|---:|---:|"
    for t in "${tools[@]}"; do
        n=$(threads_of "$t")
        local f="floor:$n" fm="-" fr="-"
        if [[ $t != floor:* && -n ${wall[$f]-} ]]; then
            fm=$(printf '%.3f s' "$(median "${wall[$f]}")")
            fr=$(ratio "$t" "$f")
        fi
        printf '| %s | %s | %.3f s | %s | %s | %s |\n' "$(label "$t")" "$n" "$(median "${wall[$t]}")" "${wall[$t]% }" "$fm" "$fr"
    done

    echo
    echo "| the issue's measure, here | ratio, median of the rounds | rounds |"
    echo "|---|---:|---|"
    local bf floors fds
    bf=$(best_floor)
    mapfile -t floors < <(floors_timed)
    if [[ -n $seen && -n ${wall[floor:$seen]-} ]]; then
        echo "| fernwick-scan, threads left to it, to the floor at the $seen thread(s) it started | $(ratio scan:auto "floor:$seen") | $(ratio_rounds scan:auto "floor:$seen") |"
    else
        echo "| fernwick-scan, threads left to it, to the floor at the count it chose | not known | |"
    fi
    echo "| fernwick-scan, threads left to it, to the floor at $cores threads | $(ratio scan:auto "floor:$cores") | $(ratio_rounds scan:auto "floor:$cores") |"
    echo "| fernwick-scan, threads left to it, to the floor at its best count in each round (best median: ${bf#floor:}) | $(ratio scan:auto "${floors[@]}") | $(ratio_rounds scan:auto "${floors[@]}") |"
    if [[ $cold == no ]]; then
        echo "| fernwick-scan --threads 1 to bare_walk | $(ratio scan:1 bare) | $(ratio_rounds scan:1 bare) |"
    fi
    if [[ $have_fd == yes ]]; then
        mapfile -t fds < <(fds_timed)
        echo "| fernwick-scan, threads left to it, to fdfind at its best count in each round | $(ratio scan:auto "${fds[@]}") | $(ratio_rounds scan:auto "${fds[@]}") |"
    fi
    if [[ $have_gdu == yes ]]; then
        echo "| fernwick-scan, threads left to it, to gdu | $(ratio scan:auto gdu) | $(ratio_rounds scan:auto gdu) |"
    fi
}

# The busy, stolen (by the host of a virtual machine) and total jiffies of
# core C so far (/proc/stat).
core_jiffies() {
    awk -v c="cpu$1" '$1 == c { print $2 + $3 + $4 + $7 + $8, $9, $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9 }' /proc/stat
}

# On one core: every thread count against one thread, warm. The core is not
# kept for the benchmark: other work that lands on it takes a share of it by
# the runnable threads, which favours the runs with more threads, so the CPU
# times (which move less) are given too, and what else ran on the core.
one_core_table() {
    local -a tools=(scan:1) ts
    local n t
    if [[ $quick == yes ]]; then ts=($(nproc)); else ts=($(counts "$(nproc)" 2 4 8)); fi
    for n in "${ts[@]}"; do ((n > 1)) && tools+=(scan:$n); done
    local load_before busy0 steal0 total0 busy1 steal1 total1 ours
    load_before=$(loadavg)
    read -r busy0 steal0 total0 < <(core_jiffies "$core")
    printf '%s, warm, one core: %d tools, %d rounds ' "$at" ${#tools[@]} "$rounds" >&2
    bench "${tools[@]}"
    echo >&2
    read -r busy1 steal1 total1 < <(core_jiffies "$core")
    ours=$(for t in "${tools[@]}"; do tr ' ' '\n' <<<"${cpu[$t]}"; done | awk '{ s += $1 } END { print s }')
    echo
    echo "### $at, warm, one core (\`taskset -c $core\`): --threads N against --threads 1"
    echo
    echo "Load average (1, 5, 15 min): $load_before before, $(loadavg) after; $rounds rounds."
    awk -v b="$((busy1 - busy0))" -v st="$((steal1 - steal0))" -v t="$((total1 - total0))" -v o="$ours" \
        -v hz="$(getconf CLK_TCK)" -v c="$core" 'BEGIN {
        printf "Core %d was busy %.1f s of %.1f s, %.1f s of it with these runs (user + system, warm-ups left out); %.1f s stolen by the host.\n",
            c, b / hz, t / hz, o, st / hz }'
    echo
    echo "| tool | wall, median | every round | to --threads 1, wall | CPU (user + system), median | to --threads 1, CPU |"
    echo "|---|---:|---|---:|---:|---:|"
    for t in "${tools[@]}"; do
        printf '| %s | %.3f s | %s | %s | %.3f s | %s |\n' "$(label "$t")" "$(median "${wall[$t]}")" "${wall[$t]% }" \
            "$(ratio "$t" scan:1)" "$(median "${cpu[$t]}")" "$(measure=cpu ratio "$t" scan:1)"
    done
}

# --- The run ------------------------------------------------------------------
echo "## fernwick-scan against the floor on every core"
echo
echo "- fernwick-scan: $scan ($("$scan" --version 2>/dev/null | head -1), commit $(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo '?') of the checkout)"
echo "- Machine: $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')), $(uname -sr), $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "- fdfind: $([[ $have_fd == yes ]] && fdfind --version || echo 'left out'); gdu: $([[ $have_gdu == yes ]] && gdu --version | awk '/Version/ { print $2 }' || echo 'left out')"
echo "- Rounds: $rounds$([[ $quick == yes ]] && echo ', --quick')"
for at in "${tree_paths[@]}"; do
    entries=$("$bare" "$at")
    mismatch=
    for n in 1 "$(nproc)"; do
        got=$("$floor" "$at" "$n")
        [[ $got == "$entries" ]] || mismatch+=" $n threads: $got;"
    done
    echo "- $at: $entries entries ($(findmnt -no FSTYPE -T "$at" 2>/dev/null || echo '?'))${mismatch:+; the floor counted otherwise (a mount below it, which the floor does not enter):$mismatch}"
done

all=$(nproc)
for at in "${tree_paths[@]}"; do
    for cold in no yes; do
        [[ $cold == no && $do_warm == no ]] && continue
        [[ $cold == yes && $do_cold == no ]] && continue
        pin=()
        cores=$all
        case_table "all $all cores"
        if ((all > 2)); then
            pin=(taskset -c 0,1)
            cores=2
            case_table "held to two cores (\`taskset -c 0,1\`)"
        fi
    done
    if [[ $do_warm == yes ]]; then
        cold=no
        pin=(taskset -c "$core")
        cores=1
        one_core_table
    fi
done
echo
echo "Took $(( ($(date +%s) - started + 30) / 60 )) min."
