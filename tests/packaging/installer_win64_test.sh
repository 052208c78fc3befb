#!/bin/sh
# The Windows installer, as `make package-win64` makes it (the test makes it
# anew), under Wine in a prefix of its own:
#   - a silent install puts every staged file, unchanged, and nothing else but
#     the uninstaller into C:\Program Files\Fernwick, the Start menu entry into
#     the all-users Start menu, and the uninstall key with its values into the
#     64-bit registry (not the 32-bit one);
#   - a second install over the first keeps to the folder, with the same files,
#     and leaves a file of someone else's there alone;
#   - the installed fernwick-scan.exe answers --version with this version, and
#     the installed window answers --version and, on Qt's offscreen platform,
#     starts and keeps running until it is ended, and while it runs a silent
#     uninstall refuses and removes nothing;
#   - a silent uninstall leaves Program Files, the Start menu and the registry
#     as they were before the install.
#   installer_win64_test.sh BUILD_FOLDER VERSION CMAKE WINE_RUN MAKENSIS WINDOW
# WINDOW: whether the build builds the window (ON/OFF). Without it there is no
# fernwick.exe to run: its checks are skipped, and the test answers 77 (skipped)
# when everything else passed. 77 too when makensis is not installed.
set -u

build=$1
version=$2
cmake=$3
winerun=$4
makensis=$5
window=$6

setup="$build/fernwick-$version-setup.exe"
stage="$build/stage"
prefix="$build/installer-wineprefix"
program_files="$prefix/drive_c/Program Files"
instdir="$program_files/Fernwick"
start_menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
shortcut="$start_menu/Fernwick.lnk"
win_instdir='C:\Program Files\Fernwick'
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Fernwick'
work=$(mktemp -d)
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# A program in the test's prefix.
win() {
    "$winerun" "$prefix" "$@"
}

if [ ! -x "$makensis" ]; then
    echo "SKIP: makensis is not installed (Debian's nsis; scripts/install-deps installs it)"
    exit 77
fi

# The prefix is made anew, so that nothing of an earlier run is taken for this
# one's; its wineserver (and whatever still runs in it) is ended at the end,
# whatever happened, and the prefix is kept only when something failed.
win --stop
rm -rf "$prefix" "$prefix.lock"
cleanup() {
    win --stop
    [ "$failures" -ne 0 ] || rm -rf "$prefix" "$prefix.lock"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'failures=$((failures + 1)); exit 1' INT TERM

"$cmake" --build "$build" --target package-win64 >"$work/package.log" 2>&1 || {
    cat "$work/package.log"
    fail "building package-win64"
    exit 1
}
[ -f "$setup" ] || { fail "package-win64 made no $setup"; exit 1; }
echo "$(basename "$setup"): $(wc -c <"$setup") bytes"

# What the installer holds: the staged files and folders, by relative name.
(cd "$stage" && find . -mindepth 1 -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/staged-files"
(cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/staged-folders"
for file in fernwick-scan.exe fernwick.ico; do
    grep -qxF "$file" "$work/staged-files" || fail "the staged installation has no $file"
done
if [ "$window" = "ON" ]; then
    grep -qxF fernwick.exe "$work/staged-files" || fail "the build builds the window, but the staged installation has no fernwick.exe"
fi
{ cat "$work/staged-files"; echo Uninstall.exe; } | LC_ALL=C sort >"$work/expected-files"

# The value of the uninstall key's NAME, as `reg query` printed it into FILE.
value() {
    sed -n "s/^    $2    REG_[A-Z_]*    //p" "$1"
}

# The installation as it must be after every install.
check_installed() {
    when=$1
    if [ ! -d "$instdir" ]; then
        fail "$when: no folder $win_instdir"
        return
    fi
    while IFS= read -r file; do
        if [ ! -f "$instdir/$file" ]; then
            fail "$when: $file is not installed"
        elif ! cmp -s "$stage/$file" "$instdir/$file"; then
            fail "$when: the installed $file is not the staged one"
        fi
    done <"$work/staged-files"
    (cd "$instdir" && find . -mindepth 1 -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/installed-files"
    (cd "$instdir" && find . -mindepth 1 -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/installed-folders"
    diff "$work/expected-files" "$work/installed-files" >"$work/diff" ||
        fail "$when: the folder's files are not the staged ones and Uninstall.exe ($(tr '\n' ' ' <"$work/diff"))"
    diff "$work/staged-folders" "$work/installed-folders" >"$work/diff" ||
        fail "$when: the folder's folders are not the staged ones ($(tr '\n' ' ' <"$work/diff"))"

    if [ ! -f "$shortcut" ]; then
        fail "$when: no Start menu entry Fernwick.lnk in the all-users Start menu"
    elif ! grep -aqF "$win_instdir\\fernwick.exe" "$shortcut"; then
        fail "$when: the Start menu entry does not lead to $win_instdir\\fernwick.exe"
    fi

    if ! win reg query "$key" /reg:64 >"$work/key" 2>&1; then
        fail "$when: no uninstall key $key in the 64-bit registry"
        return
    fi
    tr -d '\r' <"$work/key" >"$work/values"
    for pair in "DisplayName=Fernwick" "DisplayVersion=$version" "Publisher=Quorvane Software" \
                "DisplayIcon=$win_instdir\\fernwick.ico" "InstallLocation=$win_instdir" \
                "UninstallString=\"$win_instdir\\Uninstall.exe\"" \
                "QuietUninstallString=\"$win_instdir\\Uninstall.exe\" /S" \
                "NoModify=0x1" "NoRepair=0x1"; do
        name=${pair%%=*}
        want=${pair#*=}
        got=$(value "$work/values" "$name")
        [ "$got" = "$want" ] || fail "$when: $name is \"$got\", not \"$want\""
    done
    # The folder's size in KiB, Uninstall.exe with it (give or take one: the
    # install over the first counted the file of someone else's too).
    bytes=0
    while IFS= read -r file; do
        bytes=$((bytes + $(wc -c <"$instdir/$file")))
    done <"$work/installed-files"
    size=$(value "$work/values" EstimatedSize)
    case "$size" in
        0x*) size=$((size)) ;;
        *) fail "$when: EstimatedSize is \"$size\", not a number"; size=0 ;;
    esac
    low=$((bytes / 1024 - 1))
    high=$((bytes / 1024 + 1))
    if [ "$size" -lt "$low" ] || [ "$size" -gt "$high" ]; then
        fail "$when: EstimatedSize is $size KiB, the folder holds $((bytes / 1024)) KiB"
    fi
    win reg query "$key" /reg:32 >/dev/null 2>&1 && fail "$when: the uninstall key is in the 32-bit registry too"
}

# The uninstaller, silent; its answer. Started from its folder it would copy
# itself out of it, start the copy and return at once; that copy is made here,
# and run with _?= naming the folder, so that it is waited for and its answer
# read. NSIS reads _?= only unquoted, as Wine would not pass it: a batch file
# passes it, and waits.
uninstall() {
    mkdir -p "$prefix/drive_c/fernwick-uninstall"
    cp "$instdir/Uninstall.exe" "$prefix/drive_c/fernwick-uninstall/Uninstall.exe"
    printf '@"C:\\fernwick-uninstall\\Uninstall.exe" /S _?=%s\r\n@exit /b %%errorlevel%%\r\n' "$win_instdir" \
        >"$prefix/drive_c/fernwick-uninstall/uninstall.bat"
    win cmd /c 'C:\fernwick-uninstall\uninstall.bat' >"$work/uninstall.log" 2>&1
    status=$?
    rm -rf "$prefix/drive_c/fernwick-uninstall"
    return $status
}

# Before: the prefix is made with the first program, which finds no key.
win reg query "$key" /reg:64 >/dev/null 2>&1 && fail "the fresh prefix has an uninstall key already"
ls -A "$program_files" >"$work/program-files-before"
ls -A "$start_menu" >"$work/start-menu-before"

win "$setup" /S >"$work/setup.log" 2>&1 || { status=$?; cat "$work/setup.log"; fail "fernwick-$version-setup.exe /S answered $status"; }
check_installed "first install"

# Over the first: a file someone put into the folder stays, and the installation
# is as it was, in the same folder.
echo "keep me" >"$instdir/notes.txt"
win "$setup" /S >"$work/setup.log" 2>&1 || { status=$?; cat "$work/setup.log"; fail "the second install answered $status"; }
if [ -f "$instdir/notes.txt" ]; then
    rm "$instdir/notes.txt"
else
    fail "installing over the first install removed a file that it did not install"
fi
check_installed "install over the first"
ls -A "$program_files" >"$work/program-files-installed"
sed -i '/^Fernwick$/d' "$work/program-files-installed"
diff "$work/program-files-before" "$work/program-files-installed" >/dev/null ||
    fail "the installs put more than Fernwick into Program Files: $(tr '\n' ' ' <"$work/program-files-installed")"

got=$(win "$win_instdir\\fernwick-scan.exe" --version 2>&1 | tr -d '\r')
[ "$got" = "fernwick-scan $version" ] || fail "the installed fernwick-scan.exe --version says \"$got\""

if [ "$window" = "ON" ] && [ -f "$instdir/fernwick.exe" ]; then
    # --version answers before Qt starts; a message box instead would wait for
    # a click that never comes, hence the bound.
    got=$(timeout 120 "$winerun" "$prefix" "$win_instdir\\fernwick.exe" --version 2>&1 | tr -d '\r')
    [ "$got" = "fernwick $version" ] || fail "the installed fernwick.exe --version says \"$got\""

    # The window on Qt's offscreen platform, with Qt's DLLs and plugins as
    # installed: a missing DLL or plugin ends it at once. The platform is named
    # on the command line: Wine hands no QT_ variable on to the program.
    win "$win_instdir\\fernwick.exe" -platform offscreen >"$work/window.log" 2>&1 &
    pid=$!
    seconds=0
    while [ "$seconds" -lt 5 ] && kill -0 "$pid" 2>/dev/null; do
        sleep 1
        seconds=$((seconds + 1))
    done
    if kill -0 "$pid" 2>/dev/null; then
        # While it runs, the uninstaller refuses, and removes nothing.
        uninstall && fail "Uninstall.exe /S answered 0 while the window ran"
        check_installed "uninstall while the window runs"
        win taskkill /F /IM fernwick.exe >"$work/taskkill.log" 2>&1 ||
            fail "taskkill could not end fernwick.exe: $(tr -d '\r' <"$work/taskkill.log")"
        wait "$pid"
    else
        wait "$pid"
        fail "the installed fernwick.exe ended after ${seconds}s, answering $?:"
        sed 's/^/    /' "$work/window.log"
    fi
fi

uninstall || { status=$?; cat "$work/uninstall.log"; fail "Uninstall.exe /S answered $status"; }
if [ -e "$instdir" ]; then
    fail "the uninstaller left $win_instdir: $( (cd "$instdir" && find . -mindepth 1) | tr '\n' ' ')"
fi
ls -A "$program_files" >"$work/program-files-after"
diff "$work/program-files-before" "$work/program-files-after" >/dev/null ||
    fail "Program Files is not as before the install: $(tr '\n' ' ' <"$work/program-files-after")"
[ -e "$shortcut" ] && fail "the uninstaller left the Start menu entry"
ls -A "$start_menu" >"$work/start-menu-after"
diff "$work/start-menu-before" "$work/start-menu-after" >/dev/null ||
    fail "the Start menu is not as before the install: $(tr '\n' ' ' <"$work/start-menu-after")"
win reg query "$key" /reg:64 >/dev/null 2>&1 && fail "the uninstaller left the uninstall key"

[ "$failures" -eq 0 ] || exit 1
if [ "$window" != "ON" ]; then
    echo "SKIP: installed, run and uninstalled, but this build does not build the window (FERNWICK_BUILD_APP is OFF): fernwick.exe is neither installed nor run"
    exit 77
fi
echo "installed, run and uninstalled"
