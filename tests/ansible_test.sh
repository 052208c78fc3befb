#!/bin/sh
# The playbooks of contrib/ansible against localhost with a local connection:
# scan.yml fetches a report of a small tree, one line is taken out as a
# reviewer would, and apply.yml removes exactly the files still listed.
#   ansible_test.sh FERNWICK_SCAN PLAYBOOK_FOLDER
set -eu

if ! command -v ansible-playbook >/dev/null 2>&1; then
    echo "SKIPPED: ansible-playbook is not installed (Debian package ansible-core)"
    exit 77
fi

scan=$1
playbooks=$2
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT

# Ansible's own files, and the Trash and journal of a removal, stay in here.
export HOME="$work/home" XDG_DATA_HOME="$work/data" ANSIBLE_CONFIG="$work/ansible.cfg"
export ANSIBLE_LOCAL_TEMP="$work/ansible-local" ANSIBLE_REMOTE_TEMP="$work/ansible-remote"
export ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0
export ANSIBLE_LOCALHOST_WARNING=0 ANSIBLE_INVENTORY_UNPARSED_WARNING=0
mkdir -p "$HOME" "$XDG_DATA_HOME" "$work/tree/sub"
printf "[defaults]\n" >"$ANSIBLE_CONFIG"
printf a >"$work/tree/a.tmp"
printf b >"$work/tree/sub/b.tmp"
printf 'with a space' >"$work/tree/sub/with space.tmp"
printf keep >"$work/tree/keep.tmp"
printf text >"$work/tree/notes.txt"

printf 'localhost ansible_connection=local ansible_python_interpreter=%s\n' "$(command -v python3)" \
    >"$work/inventory.ini"
vars="{\"fernwick_scan_program\": \"$scan\", \"fernwick_paths\": [\"$work/tree\"],
       \"fernwick_scan_options\": [\"-f\", \"*.tmp\"], \"fernwick_reports\": \"$work/reports\",
       \"fernwick_trash\": true}"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

ansible-playbook -i "$work/inventory.ini" -e "$vars" "$playbooks/scan.yml" >"$work/scan.log" 2>&1 ||
    { cat "$work/scan.log"; fail "scan.yml"; }
report="$work/reports/localhost.json"
[ "$(wc -l <"$report")" -eq 4 ] || { cat "$report"; fail "the report should list 4 files"; }
[ -e "$work/tree/a.tmp" ] || fail "the scan removed a file"

# The reviewer keeps keep.tmp.
grep -v '/keep\.tmp"' "$report" >"$report.new"
mv "$report.new" "$report"

ansible-playbook -i "$work/inventory.ini" -e "$vars" "$playbooks/apply.yml" >"$work/apply.log" 2>&1 ||
    { cat "$work/apply.log"; fail "apply.yml"; }
for gone in a.tmp sub/b.tmp "sub/with space.tmp"; do
    [ ! -e "$work/tree/$gone" ] || fail "$gone was listed and is still there"
    [ -e "$XDG_DATA_HOME/Trash/files/$(basename "$gone")" ] || fail "$gone is not in the Trash"
done
[ "$(cat "$work/tree/keep.tmp")" = keep ] || fail "keep.tmp was taken out of the report and is gone"
[ "$(cat "$work/tree/notes.txt")" = text ] || fail "notes.txt was never listed and is gone"

# A malformed report fails its host, and removes nothing.
printf 'not a report\n' >"$report"
printf a >"$work/tree/a.tmp"
if ansible-playbook -i "$work/inventory.ini" -e "$vars" "$playbooks/apply.yml" >"$work/bad.log" 2>&1; then
    cat "$work/bad.log"
    fail "apply.yml succeeded with a malformed report"
fi
grep -q 'localhost.json:1: not a JSON object\|:1: not a JSON object' "$work/bad.log" ||
    { cat "$work/bad.log"; fail "the malformed line is not named"; }
[ -e "$work/tree/a.tmp" ] || fail "a malformed report removed a file"
echo "PASSED"
