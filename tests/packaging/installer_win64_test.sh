#!/bin/sh
# The Windows installer, as `make package-win64` makes it (the test makes it
# anew), under Wine in a prefix of its own:
#   - a silent install (for all users by default, and with /AllUsers) puts every
#     staged file, unchanged, and nothing else but the uninstaller into
#     C:\Program Files\Fernwick, the Start menu entry into the all-users Start
#     menu, no desktop shortcut unless /DesktopShortcut asks, and the uninstall
#     key with its values (the support and update links among them) into HKLM's
#     64-bit registry (not the 32-bit one), and nothing of the user's;
#   - /S /CurrentUser installs the same into the user's own programs folder
#     (%LOCALAPPDATA%\Programs\Fernwick), the Start menu entry and the desktop
#     shortcut (with /DesktopShortcut) into the user's own, the uninstall key
#     into HKCU, and nothing into Program Files or HKLM; both kinds can be
#     installed side by side, and each uninstaller removes its own only;
#   - a second install over the first keeps to the folder, with the same files,
#     and leaves a file of someone else's there alone;
#   - the installed fernwick-scan.exe answers --version with this version, and
#     the installed window answers --version and, on Qt's offscreen platform,
#     starts and keeps running until it is ended, and while it runs a silent
#     uninstall refuses and removes nothing;
#   - a silent uninstall leaves Program Files, the Start menu and the registry
#     as they were before the install, and keeps the user's settings (in
#     HKCU\Software\@RQ) and removal log (%LOCALAPPDATA%\fernwick\Fernwick.Log);
#     with /RemoveUserData (the uninstaller's box, ticked) it removes them too.
#   installer_win64_test.sh BUILD_FOLDER VERSION CMAKE WINE_RUN MAKENSIS WINDOW REPOSITORY_URL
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
repository=$7

setup="$build/fernwick-$version-setup.exe"
stage="$build/stage"
prefix="$build/installer-wineprefix"
program_files="$prefix/drive_c/Program Files"
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Fernwick'
settings_key='HKCU\Software\@RQ\OrganizationDefaults'
work=$(mktemp -d)
failures=0
# Wine links the prefix's Desktop and other user folders to those of $HOME
# when it makes the prefix: a home of the test's own keeps the shortcuts in it.
mkdir -p "$work/home"
export HOME="$work/home"

fail() {
    printf 'FAIL: %s\n' "$*"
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

# A Windows path C:\... as the Unix path in the prefix.
unix_path() {
    printf '%s\n' "$1" | sed -e 's|\\|/|g' -e "s|^[Cc]:|$prefix/drive_c|"
}

# The folders of the user Wine runs as, from Wine itself (the prefix is made
# by then).
win_variable() {
    win cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'
}

# Where an installation of the KIND (all, user) goes: instdir (and
# win_instdir), key, start_menu, shortcut, desktop_shortcut; other_key is the
# other kind's key.
use_kind() {
    case $1 in
        all)
            instdir="$program_files/Fernwick"
            win_instdir='C:\Program Files\Fernwick'
            key="HKLM\\$uninstall_key"
            other_key="HKCU\\$uninstall_key"
            start_menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
            desktop="$public_desktop"
            ;;
        user)
            win_instdir="$win_local_appdata\\Programs\\Fernwick"
            instdir=$(unix_path "$win_instdir")
            key="HKCU\\$uninstall_key"
            other_key="HKLM\\$uninstall_key"
            start_menu="$(unix_path "$win_appdata")/Microsoft/Windows/Start Menu/Programs"
            desktop="$user_desktop"
            ;;
    esac
    kind=$1
    shortcut="$start_menu/Fernwick.lnk"
    desktop_shortcut="$desktop/Fernwick.lnk"
}

# The value of the uninstall key's NAME, as `reg query` printed it into FILE.
value() {
    sed -n "s/^    $2    REG_[A-Z_]*    //p" "$1"
}

# The installation of the kind in use as it must be after every install; with
# DESKTOP "desktop", with its desktop shortcut.
check_installed() {
    when="$1 ($kind)"
    with_desktop=${2:-}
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
        fail "$when: no Start menu entry $shortcut"
    elif ! grep -aqF "$win_instdir\\fernwick.exe" "$shortcut"; then
        fail "$when: the Start menu entry does not lead to $win_instdir\\fernwick.exe"
    fi
    if [ "$with_desktop" = desktop ]; then
        if [ ! -f "$desktop_shortcut" ]; then
            fail "$when: no desktop shortcut $desktop_shortcut"
        elif ! grep -aqF "$win_instdir\\fernwick.exe" "$desktop_shortcut"; then
            fail "$when: the desktop shortcut does not lead to $win_instdir\\fernwick.exe"
        fi
    elif [ -e "$desktop_shortcut" ]; then
        fail "$when: a desktop shortcut that was not asked for: $desktop_shortcut"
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
                "URLInfoAbout=$repository" "HelpLink=$repository/issues" \
                "URLUpdateInfo=$repository/releases" \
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
    if [ "$kind" = all ]; then
        win reg query "$key" /reg:32 >/dev/null 2>&1 && fail "$when: the uninstall key is in the 32-bit registry too"
    fi
}

# The installation of the kind in use is gone, and nothing else of it is left.
check_uninstalled() {
    when="$1 ($kind)"
    if [ -e "$instdir" ]; then
        fail "$when: the uninstaller left $win_instdir: $( (cd "$instdir" && find . -mindepth 1) | tr '\n' ' ')"
    fi
    [ -e "$shortcut" ] && fail "$when: the uninstaller left the Start menu entry $shortcut"
    [ -e "$desktop_shortcut" ] && fail "$when: the uninstaller left the desktop shortcut $desktop_shortcut"
    win reg query "$key" /reg:64 >/dev/null 2>&1 && fail "$when: the uninstaller left the uninstall key $key"
}

# The user's settings and removal log, as the window leaves them.
make_user_data() {
    win reg add "$settings_key" /v "Options/Recycle" /d 1 /f >/dev/null 2>&1 || fail "could not write $settings_key"
    win reg add 'HKCU\Software\@RQ\TotalScan' /v TS /d " 3" /f >/dev/null 2>&1 || fail "could not write HKCU\Software\@RQ\TotalScan"
    mkdir -p "$log_folder"
    echo "a removal" >"$log_folder/Fernwick.Log"
}

# Whether the user's data is there (KEPT yes) or gone (no).
check_user_data() {
    when=$1
    if [ "$2" = yes ]; then
        win reg query "$settings_key" >/dev/null 2>&1 || fail "$when: the user's settings $settings_key are gone"
        [ -f "$log_folder/Fernwick.Log" ] || fail "$when: the user's removal log is gone"
    else
        win reg query "$settings_key" >/dev/null 2>&1 && fail "$when: the user's settings $settings_key are left"
        win reg query 'HKCU\Software\@RQ' >/dev/null 2>&1 && fail "$when: the settings' key HKCU\Software\@RQ is left"
        [ -e "$log_folder/Fernwick.Log" ] && fail "$when: the user's removal log is left"
        [ -e "$log_folder" ] && fail "$when: the removal log's empty folder is left"
    fi
}

# The uninstaller, silent; its answer. Started from its folder it would copy
# itself out of it, start the copy and return at once; that copy is made here,
# and run with _?= naming the folder, so that it is waited for and its answer
# read. NSIS reads _?= only unquoted, as Wine would not pass it: a batch file
# passes it, and waits.
uninstall() {
    mkdir -p "$prefix/drive_c/fernwick-uninstall"
    cp "$instdir/Uninstall.exe" "$prefix/drive_c/fernwick-uninstall/Uninstall.exe"
    printf '@"C:\\fernwick-uninstall\\Uninstall.exe" /S %s_?=%s\r\n@exit /b %%errorlevel%%\r\n' "${1:+$1 }" "$win_instdir" \
        >"$prefix/drive_c/fernwick-uninstall/uninstall.bat"
    win cmd /c 'C:\fernwick-uninstall\uninstall.bat' >"$work/uninstall.log" 2>&1
    status=$?
    rm -rf "$prefix/drive_c/fernwick-uninstall"
    return $status
}

# Before: the prefix is made with the first program, which finds no key.
win reg query "HKLM\\$uninstall_key" /reg:64 >/dev/null 2>&1 && fail "the fresh prefix has an uninstall key already"
win_local_appdata=$(win_variable LOCALAPPDATA)
win_appdata=$(win_variable APPDATA)
win_profile=$(win_variable USERPROFILE)
win_public=$(win_variable PUBLIC)
case "$win_local_appdata$win_appdata$win_profile$win_public" in
    *%*) fail "Wine does not name the user's folders: $win_local_appdata $win_appdata $win_profile $win_public"; exit 1 ;;
esac
user_desktop="$(unix_path "$win_profile")/Desktop"
public_desktop="$(unix_path "$win_public")/Desktop"
log_folder="$(unix_path "$win_local_appdata")/fernwick"
mkdir -p "$user_desktop" "$public_desktop"
ls -A "$program_files" >"$work/program-files-before"
for k in all user; do
    use_kind $k
    mkdir -p "$start_menu"
    ls -A "$start_menu" >"$work/start-menu-before-$k"
    ls -A "$desktop" >"$work/desktop-before-$k"
done
use_kind user
user_programs=$(dirname "$instdir")
[ -e "$instdir" ] && fail "the fresh prefix has $win_instdir already"

use_kind all
win "$setup" /S >"$work/setup.log" 2>&1 || { status=$?; cat "$work/setup.log"; fail "fernwick-$version-setup.exe /S answered $status"; }
check_installed "first install"
win reg query "$other_key" /reg:64 >/dev/null 2>&1 && fail "the install for all users wrote $other_key"
[ -e "$user_programs/Fernwick" ] && fail "the install for all users wrote into $user_programs"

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

# A silent uninstall keeps the user's settings and removal log.
make_user_data
uninstall || { status=$?; cat "$work/uninstall.log"; fail "Uninstall.exe /S answered $status"; }
check_uninstalled "silent uninstall"
check_user_data "silent uninstall" yes

# For the current user only, with a desktop shortcut; then for all users
# beside it: each kind keeps to its own folder, shortcuts and key.
use_kind user
win "$setup" /S /CurrentUser /DesktopShortcut >"$work/setup.log" 2>&1 ||
    { status=$?; cat "$work/setup.log"; fail "fernwick-$version-setup.exe /S /CurrentUser answered $status"; }
check_installed "install for the current user" desktop
win reg query "$other_key" /reg:64 >/dev/null 2>&1 && fail "the install for the current user wrote $other_key"
ls -A "$program_files" >"$work/program-files-user"
diff "$work/program-files-before" "$work/program-files-user" >/dev/null ||
    fail "the install for the current user wrote into Program Files: $(tr '\n' ' ' <"$work/program-files-user")"
got=$(win "$win_instdir\\fernwick-scan.exe" --version 2>&1 | tr -d '\r')
[ "$got" = "fernwick-scan $version" ] || fail "fernwick-scan.exe --version, installed for the current user, says \"$got\""

use_kind all
win "$setup" /S /AllUsers >"$work/setup.log" 2>&1 ||
    { status=$?; cat "$work/setup.log"; fail "fernwick-$version-setup.exe /S /AllUsers answered $status"; }
check_installed "install for all users beside the current user's"
use_kind user
check_installed "the current user's beside an install for all users" desktop

# The current user's uninstaller, its box ticked: the user's data goes too,
# and the installation for all users stays.
uninstall /RemoveUserData || { status=$?; cat "$work/uninstall.log"; fail "Uninstall.exe /S /RemoveUserData answered $status"; }
check_uninstalled "uninstall with /RemoveUserData"
check_user_data "uninstall with /RemoveUserData" no
use_kind all
check_installed "an install for all users after the current user's uninstall"

make_user_data
uninstall || { status=$?; cat "$work/uninstall.log"; fail "Uninstall.exe /S answered $status"; }
check_uninstalled "last uninstall"
check_user_data "last uninstall" yes

ls -A "$program_files" >"$work/program-files-after"
diff "$work/program-files-before" "$work/program-files-after" >/dev/null ||
    fail "Program Files is not as before the install: $(tr '\n' ' ' <"$work/program-files-after")"
for k in all user; do
    use_kind $k
    ls -A "$start_menu" >"$work/start-menu-after"
    diff "$work/start-menu-before-$k" "$work/start-menu-after" >/dev/null ||
        fail "the Start menu ($k) is not as before the install: $(tr '\n' ' ' <"$work/start-menu-after")"
    ls -A "$desktop" >"$work/desktop-after"
    diff "$work/desktop-before-$k" "$work/desktop-after" >/dev/null ||
        fail "the desktop ($k) is not as before the install: $(tr '\n' ' ' <"$work/desktop-after")"
done

[ "$failures" -eq 0 ] || exit 1
if [ "$window" != "ON" ]; then
    echo "SKIP: installed, run and uninstalled, but this build does not build the window (FERNWICK_BUILD_APP is OFF): fernwick.exe is neither installed nor run"
    exit 77
fi
echo "installed for all users and for the current user, run and uninstalled"
