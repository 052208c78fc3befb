#!/bin/sh
# The playbooks of contrib/ansible against localhost with a local connection:
# scan.yml fetches a report of a small tree, one line is taken out as a
# reviewer would, and apply.yml removes exactly the files still listed. The
# variables are set in the inventory, as a user sets them, so that a default
# of the playbooks that beats the inventory shows: the program, the folders
# and the options of the scan, and fernwick_trash=true, which must send the
# files to the Trash rather than delete them.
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

# Ansible's own files, the Trash and journal of a removal, and the
# configuration folder (no catalogue of kinds of the real user's) stay in here.
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" ANSIBLE_CONFIG="$work/ansible.cfg"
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

# --older-than 7 in the inventory keeps the new file out.
touch -d '30 days ago' "$work/tree/a.tmp" "$work/tree/sub/b.tmp" "$work/tree/sub/with space.tmp" \
    "$work/tree/keep.tmp"
printf new >"$work/tree/new.tmp"
# A tree that a tool manages: left out of the scan unless --include-managed.
mkdir -p "$work/tree/web/node_modules/pkg"
printf pkg >"$work/tree/web/node_modules/pkg/cache.tmp"
touch -d '30 days ago' "$work/tree/web/node_modules/pkg/cache.tmp"

# A program named as the playbooks' own default, first on the PATH: a playbook
# that ignores the inventory's program runs it, and fails, instead of scanning
# /tmp with the real one.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "the default program ran: the inventory was ignored" >&2\nexit 3\n' \
    >"$work/bin/fernwick-scan"
chmod +x "$work/bin/fernwick-scan"
export PATH="$work/bin:$PATH"

# As in contrib/ansible/inventory.ini: the host in a group, the variables in
# the group's vars.
cat >"$work/inventory.ini" <<EOF
[cleaned]
localhost ansible_connection=local ansible_python_interpreter=$(command -v python3)

[cleaned:vars]
fernwick_scan_program=$scan
fernwick_paths=["$work/tree"]
fernwick_scan_options=["-f", "*.tmp", "--older-than", "7"]
fernwick_reports=$work/reports
fernwick_trash=true
EOF

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

ansible-playbook -i "$work/inventory.ini" "$playbooks/scan.yml" >"$work/scan.log" 2>&1 ||
    { cat "$work/scan.log"; fail "scan.yml"; }
report="$work/reports/localhost.json"
[ "$(wc -l <"$report")" -eq 4 ] || { cat "$report"; fail "the report should list 4 files"; }
! grep -q '/new\.tmp"' "$report" || fail "new.tmp is listed: --older-than 7 of the inventory was not given"
[ -e "$work/tree/a.tmp" ] || fail "the scan removed a file"
! grep -q '/node_modules/' "$report" || fail "a file in node_modules is listed: managed trees are left out by default"

# Options given for one run pass through to fernwick-scan: --include-managed
# takes the managed tree in.
ansible-playbook -i "$work/inventory.ini" "$playbooks/scan.yml" -e "fernwick_reports=$work/reports-managed" \
    -e '{"fernwick_scan_options": ["-f", "*.tmp", "--older-than", "7", "--include-managed"]}' \
    >"$work/scan-managed.log" 2>&1 || { cat "$work/scan-managed.log"; fail "scan.yml with --include-managed"; }
grep -q '/node_modules/pkg/cache\.tmp"' "$work/reports-managed/localhost.json" ||
    { cat "$work/reports-managed/localhost.json"; fail "--include-managed did not reach fernwick-scan"; }

# The reviewer keeps keep.tmp.
grep -v '/keep\.tmp"' "$report" >"$report.new"
mv "$report.new" "$report"

ansible-playbook -i "$work/inventory.ini" "$playbooks/apply.yml" >"$work/apply.log" 2>&1 ||
    { cat "$work/apply.log"; fail "apply.yml"; }
for gone in a.tmp sub/b.tmp "sub/with space.tmp"; do
    [ ! -e "$work/tree/$gone" ] || fail "$gone was listed and is still there"
    [ -e "$XDG_DATA_HOME/Trash/files/$(basename "$gone")" ] ||
        fail "$gone is not in the Trash: fernwick_trash=true of the inventory was not given"
    [ -e "$XDG_DATA_HOME/Trash/info/$(basename "$gone").trashinfo" ] || fail "$gone has no info file in the Trash"
done
[ "$(cat "$XDG_DATA_HOME/Trash/files/with space.tmp")" = 'with a space' ] || fail "the Trash holds another file"
[ "$(cat "$work/tree/keep.tmp")" = keep ] || fail "keep.tmp was taken out of the report and is gone"
[ "$(cat "$work/tree/notes.txt")" = text ] || fail "notes.txt was never listed and is gone"
[ -e "$work/tree/web/node_modules/pkg/cache.tmp" ] || fail "the file in node_modules was never listed and is gone"

# A malformed report fails its host, and removes nothing.
printf 'not a report\n' >"$report"
printf a >"$work/tree/a.tmp"
if ansible-playbook -i "$work/inventory.ini" "$playbooks/apply.yml" >"$work/bad.log" 2>&1; then
    cat "$work/bad.log"
    fail "apply.yml succeeded with a malformed report"
fi
grep -q 'localhost.json:1: not a JSON object\|:1: not a JSON object' "$work/bad.log" ||
    { cat "$work/bad.log"; fail "the malformed line is not named"; }
[ -e "$work/tree/a.tmp" ] || fail "a malformed report removed a file"

# Leftover kinds: a backup made by cp beside its original, an original kept
# beside its file, a backup whose original is gone (only a look-alike), and a
# file of the old junk list. The inventory chooses the kinds; without them the
# program's default, every kind on Linux, is looked for.
mkdir -p "$work/kinds"
(
    cd "$work/kinds"
    printf mine >notes.txt
    printf newer >new
    cp --backup=simple new notes.txt
    printf gone >gone.txt && cp --backup=simple new gone.txt && rm gone.txt
    printf 'int main;\n' >main.c
    cp main.c main.c.orig
    printf tmp >a.tmp
)
cat >"$work/kinds.ini" <<EOF
[cleaned]
localhost ansible_connection=local ansible_python_interpreter=$(command -v python3)

[cleaned:vars]
fernwick_scan_program=$scan
fernwick_paths=["$work/kinds"]
fernwick_kinds=["backup-copy"]
fernwick_reports=$work/reports-kinds
EOF
ansible-playbook -i "$work/kinds.ini" "$playbooks/scan.yml" >"$work/scan-kinds.log" 2>&1 ||
    { cat "$work/scan-kinds.log"; fail "scan.yml with fernwick_kinds"; }
report="$work/reports-kinds/localhost.json"
[ "$(wc -l <"$report")" -eq 1 ] && grep -q '/notes\.txt~".*"leftover":"backup-copy"' "$report" ||
    { cat "$report"; fail "fernwick_kinds of the inventory did not choose the backups alone"; }
ansible-playbook -i "$work/kinds.ini" "$playbooks/scan.yml" -e '{"fernwick_kinds": []}' \
    >"$work/scan-default.log" 2>&1 || { cat "$work/scan-default.log"; fail "scan.yml with the default kinds"; }
[ "$(wc -l <"$report")" -eq 2 ] && grep -q '/main\.c\.orig".*"leftover":"patch-original"' "$report" ||
    { cat "$report"; fail "the default scan should list notes.txt~ and main.c.orig, and nothing else"; }

# Applied with fernwick_kinds, only the records of those kinds go. The
# original of the backup is removed since the scan: the backup is checked
# again and stays, and the host fails with the check's reason.
rm "$work/kinds/notes.txt"
ansible-playbook -i "$work/kinds.ini" "$playbooks/apply.yml" -e '{"fernwick_kinds": ["patch-original"]}' \
    >"$work/apply-kinds.log" 2>&1 || { cat "$work/apply-kinds.log"; fail "apply.yml with fernwick_kinds"; }
[ ! -e "$work/kinds/main.c.orig" ] || fail "main.c.orig is of the kind chosen and is still there"
[ -e "$work/kinds/notes.txt~" ] || fail "notes.txt~ is not of the kind chosen and is gone"
if ansible-playbook -i "$work/kinds.ini" "$playbooks/apply.yml" -e '{"fernwick_kinds": []}' \
    >"$work/apply-again.log" 2>&1; then
    cat "$work/apply-again.log"
    fail "apply.yml succeeded although a backup is no longer one"
fi
grep -q 'checked again as backup-copy: notes.txt is not beside it' "$work/apply-again.log" ||
    { cat "$work/apply-again.log"; fail "the check's reason is not said"; }
[ -e "$work/kinds/notes.txt~" ] || fail "notes.txt~ is the only copy left now and is gone"
[ -e "$work/kinds/a.tmp" ] && [ -e "$work/kinds/gone.txt~" ] || fail "a file never listed is gone"
echo "PASSED"
