#!/bin/sh
# Peak memory of `fernwick-scan --apply` over a large report, read from a file
# and from standard input. The report names files that do not exist (in a
# folder that does not exist): each record is a cheap "gone" outcome, so that
# the run measures what --apply keeps per record, not the removals.
#
#   bench/apply_memory_bench.sh [FERNWICK_SCAN [RECORDS]]
#
# Needs /usr/bin/time (Debian: time) and python3; the report (about 190 bytes
# a record) is written to a temporary folder and removed afterwards.
set -eu
program=${1:-build/default/cli/fernwick-scan}
records=${2:-10000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/data"
python3 - "$work/report.jsonl" "$records" "$work/missing" <<'PY'
import sys
path, count, folder = sys.argv[1], int(sys.argv[2]), sys.argv[3]
with open(path, "w") as out:
    chunk = []
    for i in range(count):
        chunk.append('{"path":"%s/f%d.tmp","size":%d,"modified":"2026-12-16T10:55:13.250000000+01:00",'
                     '"pattern":"*.tmp","device":2049,"inode":%d,"kind":"file"}\n' % (folder, i, i % 4096, i + 12))
        if len(chunk) == 100000:
            out.write("".join(chunk))
            chunk = []
    out.write("".join(chunk))
PY
echo "report: $records records, $(du -m "$work/report.jsonl" | cut -f1) MiB"
run() {
    what=$1
    shift
    # Each file that stays is named on standard error: 10 million lines.
    XDG_DATA_HOME="$work/data" /usr/bin/time -v -o "$work/time" "$@" 2>/dev/null || true
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time")
    echo "$what: peak RSS $((rss / 1024)) MiB, $wall"
}
run "--apply FILE" "$program" --apply "$work/report.jsonl" --delete -q
run "--apply - <FILE" sh -c 'exec "$0" --apply - --delete -q <"$1"' "$program" "$work/report.jsonl"
