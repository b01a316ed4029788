# The installer under wine, in a real X server: installed silently (/S), for
# every user (/AllUsers) it puts the program under Program Files with a
# Start menu entry, the .msn association and Explorer's New > Mission under
# HKLM; for the current user (/CurrentUser) under
# %LOCALAPPDATA%\Programs with the same under HKCU and none under HKLM. In
# both, a mission in another folder opened through that association
# (as a double-click does; the folder's name in any letters) starts the
# installed program in the mission's
# folder, whose levels its catalogue lists and where F2 saves; the Start
# menu entry starts it in the user's Documents, where it saves; the silent
# uninstaller leaves neither the folder, the entry nor the registry keys.
# Interactively, the first page offers the choice and the last one offers to
# start the editor.
# Usage: bash installer_test.sh BUILD_DIR [VERSION] (after its package target;
# VERSION by default the build's)
set -euo pipefail

build=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/xvfb.sh"
# The version's installer: a kept build tree may hold older ones.
version=${2:-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")}
installer="$build/msnedit-window-$version-windows-x64-setup.exe"
drive_c="$build/wine/drive_c"
user_dir="$drive_c/users/$(id -un)"
test_scratch
[ -f "$installer" ] || fail "no installer in $build"
# A key's values, and its status: 1 where it is missing (wine's reg then
# says so on stdout).
reg() {
    local out
    out=$(WINEPREFIX="$build/wine" WINEDEBUG=-all wine reg query "$@" 2>/dev/null) || return 1
    printf '%s\n' "$out" | tr -d '\r'
}

# opened COMMAND...: the program that COMMAND starts (not its child: wine
# start returns at once), until its window has drawn and has the focus.
opened() {
    LC_ALL=C.UTF-8 WINEPREFIX="$build/wine" WINEDEBUG=-all "$@" 2>"$scratch/stderr" ||
        fail "$*: $(cat "$scratch/stderr")"
    window_find "" " - msnedit$"
    window_drawn
    window_focus
}

# installed SCOPE (AllUsers or CurrentUser): the whole round, as above.
installed() {
scope=$1
if [ "$scope" = AllUsers ]; then
    root=HKLM other_root=HKCU
    install_dir="$drive_c/Program Files/msnedit"
    windows_dir='C:\Program Files\msnedit'
    menu_entry="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/msnedit/msnedit.lnk"
else
    root=HKCU other_root=HKLM
    install_dir="$user_dir/AppData/Local/Programs/msnedit"
    windows_dir="C:\\users\\$(id -un)\\AppData\\Local\\Programs\\msnedit"
    menu_entry="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/msnedit/msnedit.lnk"
fi
# What an earlier run that failed half-way left, for either scope.
rm -rf "$install_dir" "$(dirname "$menu_entry")"
for hive in HKLM HKCU; do
    for key in msnedit Microsoft\\Windows\\CurrentVersion\\Uninstall\\msnedit Classes\\.msn Classes\\msnedit.mission; do
        WINEPREFIX="$build/wine" WINEDEBUG=-all wine reg delete "$hive\\Software\\$key" /f >/dev/null 2>&1 || true
    done
done

"${wine_run[@]}" "$installer" /S "/$scope" || fail "the installer failed"
for file in msnedit-window.exe Uninstall.exe README.md LICENSE.txt notices/SDL2-LICENSE.txt \
    notices/SDL2-copyright.txt notices/font-copyright.txt notices/mingw-w64-copyright.txt \
    notices/gcc-runtime-copyright.txt; do
    [ -f "$install_dir/$file" ] || fail "not installed: $file"
done
# Every licence and notice opens from Explorer: each ends in .txt.
others=$(cd "$install_dir" && find . -type f ! -name '*.txt' ! -name '*.exe' ! -name '*.msn' ! -name README.md)
[ -z "$others" ] || fail "installed without .txt: $others"
# The program and the installer carry their version and the copyright.
copyright=$(grep -m1 '^Copyright ' "$xvfb_tools/../LICENSE")
for file in "$install_dir/msnedit-window.exe" "$installer"; do
    strings -el "$file" | grep -qxF "$copyright" || fail "$(basename "$file") has no copyright in its version"
    strings -el "$file" | grep -qx 'FileVersion' || fail "$(basename "$file") has no version information"
done
# The uninstall entry: numbers where Windows reads numbers, and a size.
entry="$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\msnedit"
for value in NoModify NoRepair; do
    [[ "$(reg "$entry" /v "$value")" =~ REG_DWORD[[:space:]]+0x1 ]] || fail "$value: $(reg "$entry" /v "$value")"
done
size=$(reg "$entry" /v EstimatedSize | awk '/REG_DWORD/ { print $3 }')
[ -n "$size" ] && [ $((size)) -ge $(($(du -sk "$install_dir" | cut -f1) / 2)) ] ||
    fail "EstimatedSize: $(reg "$entry" /v EstimatedSize)"
[ -f "$menu_entry" ] || fail "no Start menu entry"
# The entry starts in the user's Documents, not in Program Files.
strings -el "$menu_entry" | grep -qx '%USERPROFILE%\\Documents' || fail "the Start menu entry starts in: $(strings -el "$menu_entry")"
[[ "$(reg "$root\\Software\\Classes\\.msn" /ve)" == *msnedit.mission* ]] || fail "no .msn association"
[[ "$(reg "$root\\Software\\Classes\\msnedit.mission\\shell\\open\\command" /ve)" == *"$windows_dir\\msnedit-window.exe\" \"%1\""* ]] ||
    fail "open command: $(reg "$root\\Software\\Classes\\msnedit.mission\\shell\\open\\command" /ve)"
[[ "$(reg "$root\\Software\\Classes\\msnedit.mission\\DefaultIcon" /ve)" == *'msnedit-window.exe,0'* ]] || fail "no icon"
reg "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\msnedit" /v UninstallString >/dev/null ||
    fail "no uninstall entry under $root"
for key in 'Software\Classes\.msn' 'Software\Microsoft\Windows\CurrentVersion\Uninstall\msnedit' 'Software\msnedit'; do
    ! reg "$other_root\\$key" >/dev/null || fail "installed for $scope, yet $other_root\\$key is there"
done
# Explorer's New > Mission: a copy of a new mission as the editor saves one.
[[ "$(reg "$root\\Software\\Classes\\msnedit.mission" /ve)" == *"REG_SZ    Mission"* ]] || fail "the type's name: $(reg "$root\\Software\\Classes\\msnedit.mission" /ve)"
[[ "$(reg "$root\\Software\\Classes\\.msn\\ShellNew" /v FileName)" == *"$windows_dir\\ShellNew\\mission.msn"* ]] ||
    fail "no ShellNew: $(reg "$root\\Software\\Classes\\.msn\\ShellNew" /v FileName)"
printf 'name = Welcome to Vornacle by Pelmora v1.1.\r\ntype = Normal\r\nnum_levels = 0\r\n;This MSN file was created using Vornacle by Pelmora (missions@example.org) v1.1\r\n' >new.expected
cmp "$install_dir/ShellNew/mission.msn" new.expected || fail "the new mission: $(od -c "$install_dir/ShellNew/mission.msn")"
rm new.expected

# A mission without levels in a folder of its own, opened from elsewhere:
# the folder's name in letters of code page 437 or not (Cyrillic, Greek,
# Japanese), which the program takes as Windows spells it.
rm -rf elsewhere campaign Миссии Αποστολές ミッション
mkdir elsewhere
for folder in campaign Миссии Αποστολές ミッション; do
    mkdir "$folder"
    printf 'x' >"$folder/alpha.rdl"
    printf 'x' >"$folder/beta.rdl"
    printf 'name = Campaign\r\ntype = Normal\r\nnum_levels = 0\r\n' >"$folder/campaign.msn"
    cd elsewhere
    if [ "$scope" = AllUsers ]; then
        opened wine start /unix "$scratch/$folder/campaign.msn"
    else
        # wine 8 does not merge HKCU's classes into HKCR as Windows does, so
        # its shell finds no association of the user's own: the registered
        # command is run as the shell would run it.
        opened start_in_background "$install_dir/msnedit-window.exe" "Z:$(tr / '\\' <<<"$scratch/$folder/campaign.msn")"
    fi
    [ "$(window_title)" = "campaign.msn - msnedit" ] || fail "$folder: title '$(window_title)'"
    # The catalogue's first level (the mission's folder's) into slot 1; F2.
    xdotool key Tab Return
    window_title_is "*campaign.msn - msnedit"
    xdotool key F2
    file_has alpha.rdl "../$folder/campaign.msn"
    [ -z "$(ls)" ] || fail "$folder: files where it was started from: $(ls)"
    xdotool key q
    window_gone " - msnedit$"
    cd ..
done

# The Start menu entry starts the program in the user's Documents: its
# catalogue lists the levels there, and F2 saves there.
documents="$drive_c/users/$(id -un)/Documents"
rm -f "$documents/None.msn" "$documents/gamma.rdl"
printf 'x' >"$documents/gamma.rdl"
opened wine start /unix "$menu_entry"
xdotool key Tab Return
window_marked
xdotool key F2
file_has gamma.rdl "$documents/None.msn"
[ ! -e "$install_dir/None.msn" ] || fail "saved into Program Files"
xdotool key q
window_gone " - msnedit$"
rm -f "$documents/None.msn" "$documents/gamma.rdl"

# The uninstaller copies itself away and returns at once: wait for what it
# removes.
"${wine_run[@]}" "$install_dir/Uninstall.exe" /S || fail "the uninstaller failed"
left() {
    [ -e "$install_dir" ] && echo "the folder: $(find "$install_dir")"
    [ -e "$(dirname "$menu_entry")" ] && echo "the Start menu entry"
    for key in 'HKLM\Software\Classes\.msn' 'HKLM\Software\Classes\msnedit.mission' 'HKCR\.msn' \
        "$root\\Software\\msnedit" "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\msnedit"; do
        reg "$key" >/dev/null && echo "the registry key $key"
    done
    return 0
}
poll "$window_bound" nothing_left || fail "the uninstaller left $(left)"
echo "$scope: installed, used and removed"
}

nothing_left() { [ -z "$(left)" ]; }
# The program in the background: the caller waits for its window.
start_in_background() { wine "$@" & }

xvfb_start "$scratch" || fail "no X server"
wine_setup "$build"
[ "${MSNEDIT_SCOPE:-}" = CurrentUser ] || installed AllUsers
installed CurrentUser

# Interactively: "Only me" on the first page (Alt+M), Return through the
# pages (each waited for: the window's picture changes); the installed
# files go to the user's own programs folder, and Finish, with "Run
# msnedit" ticked, starts the editor, which works in Documents.
# press KEYS: into the installer, then its next page is waited for.
press() { changes xdotool key --window "$window" "$@"; }
install_dir="$user_dir/AppData/Local/Programs/msnedit"
documents="$user_dir/Documents"
rm -f "$documents/None.msn"
"${wine_run[@]}" "$installer" >/dev/null 2>&1 &
setup_pid=$!
window_find "" '^msnedit Setup$'
setup=$window
window_settled "$scratch/page.png"
window_focus
press alt+m Return  # for me only; the welcome page
press Return        # the licence
press Return        # the folder
press Return        # the Start menu folder
xdotool key --window "$setup" Return  # install
shell_new() { reg 'HKCU\Software\Classes\.msn\ShellNew' >/dev/null; }
wait_until "$window_bound" "the installation's New > Mission" shell_new
[ -f "$install_dir/msnedit-window.exe" ] || fail "Only me installed elsewhere: $(ls "$user_dir/AppData/Local/Programs" 2>&1)"
# The finish page comes once the files are in: Finish (again while the
# page is not there yet), until the editor shows.
finished() {
    ! xdotool search --name '^msnedit Setup' >/dev/null 2>&1 || xdotool key --window "$setup" Return 2>/dev/null
    poll 1 window_there
}
window_there() { xdotool search --name " - msnedit$" >/dev/null 2>&1; }
poll "$window_bound" finished || fail "Finish started no editor"
window_find "" " - msnedit$"
wait "$setup_pid" || true
window_drawn
window_focus
xdotool key --window "$window" F2
wait_until "$change_bound" "the save of the editor that Finish started, in Documents (files: $(ls "$install_dir"))" \
    test -f "$documents/None.msn"
rm "$documents/None.msn"
xdotool key --window "$window" q
window_gone " - msnedit$"
"${wine_run[@]}" "$install_dir/Uninstall.exe" /S || fail "the uninstaller failed"
folder_gone() { [ ! -e "$install_dir" ]; }
poll "$window_bound" folder_gone || fail "the uninstaller left $install_dir"
echo "installer test passed"
