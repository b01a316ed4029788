# msnedit-window.exe under wine in a real X server (Xvfb, no window
# manager): it opens at twice the display's size and shows the start screen
# pixel for pixel as the Linux build draws it; real key presses and clicks
# place levels, F2 saves the mission with CR LF line ends (not doubled);
# started from a console, it writes its output there; Q
# ends it with status 0, a console's Ctrl+C with 130, the end of the session
# with 129 (also after an end called off), and the close button's message with 0 where the Linux build's
# tool for it is at hand. Ctrl+O and Ctrl+Shift+S show wine's common item
# dialogs and load or save what they choose; started with no mission in its
# own folder, the program works in Documents.
# Usage: bash window_test.sh BUILD_DIR
# With MSNEDIT_LINUX_BUILD naming a Linux build, its msnedit_expected_frame
# draws the expected picture; otherwise the Windows build's does, under wine.
set -euo pipefail

build=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/xvfb.sh"
linux_build="${MSNEDIT_LINUX_BUILD:-}"
test_scratch

xvfb_start "$scratch" || fail "no X server"
wine_setup "$build"

# A program of the desktop (no console window of its own), whose --version
# and usage errors still reach the caller's output.
[[ "$(x86_64-w64-mingw32-objdump -p "$build/msnedit-window.exe")" == *"(Windows GUI)"* ]] || fail "not a GUI program"
# Its manifest asks for its own pixels at every monitor's scale (wine 8
# scales no program's picture, so only the request can be checked here).
x86_64-w64-mingw32-objcopy -O binary --only-section=.rsrc "$build/msnedit-window.exe" resources.bin
grep -aq '<dpiAwareness[^>]*>PerMonitorV2' resources.bin || fail "the manifest asks for no DPI awareness"
grep -aq '<longPathAware[^>]*>true' resources.bin || fail "the manifest declares no long paths"
version=$("${wine_run[@]}" "$build/msnedit-window.exe" --version) || fail "--version failed"
[[ "$version" == "msnedit "[0-9]* ]] || fail "--version printed '$version'"
# Its help is its own: no terminal, no manual page, the README beside it.
help=$("${wine_run[@]}" "$build/msnedit-window.exe" --help | tr -d '\r') || fail "--help failed"
[[ "$help" == "Usage: msnedit-window ["* && "$help" == *README.md* ]] || fail "--help printed: $help"
[[ "$help" != *terminal* && "$help" != *"man msnedit"* ]] || fail "--help describes the terminal program: $help"
status=0
"${wine_run[@]}" "$build/msnedit-window.exe" --bogus 2>usage.txt || status=$?
[ "$status" = 2 ] && grep -q "unrecognized option '--bogus'" usage.txt || fail "usage error: $status $(cat usage.txt)"

# Started from a console (cmd in a terminal), the program of the desktop
# has no output of its own: it attaches to that console and writes there.
if command -v tmux >/dev/null; then
    console="msnedit-wine-$$"
    in_console() { tmux -L "$console" "$@"; }
    in_console -f /dev/null new-session -d -x 120 -y 20 "WINEPREFIX='$build/wine' WINEDEBUG=-all wine cmd"
    exe="Z:$(tr / '\\' <<<"$build")\\msnedit-window.exe"
    console_has() { in_console capture-pane -p | grep -v -- "$exe" | grep -q -- "$1"; }
    console_shows() {
        poll "$window_bound" console_has "$1" && return 0
        in_console capture-pane -p >&2
        in_console kill-server
        fail "the console never showed: $1"
    }
    console_shows '>$'
    in_console send-keys "$exe --version" Enter
    console_shows 'msnedit [0-9]'
    in_console send-keys "$exe --bogus" Enter
    console_shows "unrecognized option '--bogus'"
    in_console kill-server
fi

mkdir work
cd work
printf 'x' >alpha.rdl
printf 'x' >beta.rdl

# start ARGS...: the program in the background, until its window has the
# focus and its first frame.
start() { editor_start " - msnedit$" "${wine_run[@]}" "${program:-$build/msnedit-window.exe}" "$@"; }

start demo
[ "$(window_title)" = "DEMO.msn - msnedit" ] || fail "title '$(window_title)'"
[ "$(window_geometry)" = 1280x700 ] || fail "the window opens at $(window_geometry), not twice the display"
xdotool mousemove --window "$window" 200 400
if [ -x "$linux_build/msnedit_expected_frame" ]; then
    "$linux_build/msnedit_expected_frame" ../expected.ppm 2 100 200 demo
else
    "${wine_run[@]}" "$build/msnedit_expected_frame.exe" ../expected.ppm 2 100 200 demo
fi
window_matches ../expected.ppm

# Keys and clicks place alpha and beta; F2 saves.
two_levels_saved DEMO.msn
# The bytes the Linux build writes for this mission.
{
    printf 'name = Welcome to Vornacle by Pelmora v1.1.\r\ntype = Normal\r\nnum_levels = 2\r\n'
    printf 'alpha.rdl\r\nbeta.rdl\r\n'
    printf ';This MSN file was created using Vornacle by Pelmora (missions@example.org) v1.1\r\n'
} >../expected.msn
cmp DEMO.msn ../expected.msn || fail "saved: $(od -c DEMO.msn)"
[ "$(ls)" = "$(printf 'DEMO.msn\nalpha.rdl\nbeta.rdl')" ] || fail "files beside the saved one: $(ls)"
xdotool key q
editor_finish 0

# A name beyond the ANSI code page reaches the editor whole: the manifest's
# UTF-8 code page.
start Ωmega
[ "$(window_title)" = "ΩMEGA.msn - msnedit" ] || fail "title '$(window_title)' for Ωmega"
xdotool key q
editor_finish 0

# A console's Ctrl+C ends the editor as SIGINT does on Linux. (wine makes
# one of SIGINT for a program of the console only: the same program built
# as one.)
program="$build/msnedit_window_console.exe" start
kill -INT "$editor_pid"
editor_finish 130

# Logging off with a change unsaved: the recovery file is written before
# Windows is answered, and the editor ends as after a hang-up.
rm DEMO.msn
start demo
xdotool key Tab Return
window_title_is "*DEMO.msn - msnedit"
WINEPREFIX="$build/wine" WINEDEBUG=-all wineboot --end-session
editor_finish 129
[ -f DEMO.save.msn ] || fail "no recovery file: $(ls); stderr: $(cat "$scratch/stderr")"
grep -q '^alpha.rdl' DEMO.save.msn || fail "recovery file: $(od -c DEMO.save.msn)"
grep -q 'unsaved changes written to' "$scratch/stderr" || fail "stderr: $(cat "$scratch/stderr")"
rm DEMO.save.msn

# A session end called off (another program refused it) keeps its recovery
# file, and the changes after it reach the recovery file of the real end.
start demo
xdotool key Tab Return
window_title_is "*DEMO.msn - msnedit"
"${wine_run[@]}" "$build/msnedit_session_end.exe" >/dev/null || fail "no session end to call off"
[ -f DEMO.save.msn ] || fail "no recovery file before the answer: $(ls)"
changes xdotool key t
WINEPREFIX="$build/wine" WINEDEBUG=-all wineboot --end-session
editor_finish 129
grep -qi '^type = anarchy' DEMO.save.1.msn || fail "the real end's recovery file: $(ls; cat DEMO.save.1.msn 2>&1)"
rm DEMO.save.msn DEMO.save.1.msn

# Ctrl+O and Ctrl+Shift+S: wine's common item dialogs, on a thread of
# their own while the window goes on drawing. Open loads the chosen mission
# in its folder; Save As saves where it is told and works there.
mkdir -p ../other ../third
printf 'x' >../other/zeta.rdl
printf 'name = Other\r\ntype = normal\r\nnum_levels = 1\r\nzeta.rdl\r\n' >../other/Other.msn
winpath() { echo "Z:$(realpath "$1" | tr / '\\')"; }
# dialog TITLE: its window, once shown, with the keys.
dialog() {
    editor_window=$window
    window_find "" "^$1\$"
    window_drawn
    window_focus
    dialog_window=$window
    window=$editor_window
}
# gone: the dialog is over, the window has the keys again.
gone() {
    window_gone "^$1\$"
    window_focus
}
title_is() { window_title_is "$1"; }
start demo
xdotool key --window "$window" ctrl+o
dialog "Open mission"
[ -n "${MSNEDIT_SHOTS:-}" ] && xwd -id "$dialog_window" -silent | convert xwd:- "$MSNEDIT_SHOTS/wine-open.png"
xdotool type --delay 10 "$(winpath ../other/Other.msn)"
xdotool key Return
gone "Open mission"
title_is "Other.msn - msnedit"
xdotool key --window "$window" Tab Down Return
title_is "*Other.msn - msnedit"
xdotool key --window "$window" ctrl+shift+s
dialog "Save mission as"
[ -n "${MSNEDIT_SHOTS:-}" ] && xwd -id "$dialog_window" -silent | convert xwd:- "$MSNEDIT_SHOTS/wine-save.png"
# The suggested name, typed over.
xdotool key End shift+Home
xdotool type --delay 10 "$(winpath ../third)\\Copy"
xdotool key Return
gone "Save mission as"
title_is "Copy.msn - msnedit"
[ "$(tr -d '\r' <../third/Copy.msn | grep -cx zeta.rdl)" = 2 ] || fail "Save As wrote: $(cat ../third/Copy.msn 2>&1)"
# It works there now: F2 saves there again.
xdotool key --window "$window" t F2
file_has 'type = anarchy' ../third/Copy.msn
xdotool key --window "$window" q
editor_finish 0

# Started with no mission in its own folder (as from where it is
# installed), it works in the user's Documents: F2 saves there.
documents=$(echo "$build"/wine/drive_c/users/"$(id -un)"/Documents)
rm -f "$documents/None.msn"
in_build() { cd "$build" && exec "$@"; }
editor_start "^None.msn - msnedit$" in_build "${wine_run[@]}" "$build/msnedit-window.exe"
xdotool key --window "$window" F2
wait_until "$change_bound" "F2's None.msn in Documents (files: $(ls "$build"/*.msn "$documents" 2>&1))" \
    test -f "$documents/None.msn"
rm "$documents/None.msn"
xdotool key --window "$window" q
editor_finish 0

if [ -x "$linux_build/msnedit_close_window" ]; then
    start
    "$linux_build/msnedit_close_window" "$window"
    editor_finish 0
fi
# A window manager that takes Alt+F4 for itself (openbox as it comes) keeps
# the Alt's release from the program: the question still answers to its
# letters, and after Cancel a T still changes the type.
if command -v openbox >/dev/null && [ -f /etc/xdg/openbox/rc.xml ]; then
    grep -q '<keybind key="A-F4">' /etc/xdg/openbox/rc.xml || fail "openbox's own keys have no Alt+F4"
    wm_start /etc/xdg/openbox/rc.xml
    # asking BEFORE.png: the question is over the picture.
    asking() { window_differs "$1"; }
    changed_and_closing() {
        start demo
        xdotool key Tab Return
        window_marked
        window_settled ../before.png
        xdotool key alt+F4
        asking ../before.png
    }
    rm -f DEMO.msn
    changed_and_closing
    xdotool key c
    window_matches ../before.png
    xdotool key t F2
    file_has 'type = anarchy' DEMO.msn
    xdotool key q
    editor_finish 0
    for answer in s d Return; do
        rm -f DEMO.msn
        changed_and_closing
        xdotool key "$answer"
        editor_finish 0
        case $answer in
        d) [ ! -f DEMO.msn ] || fail "D saved" ;;
        *) grep -q '^alpha.rdl' DEMO.msn 2>/dev/null || fail "$answer saved nothing: $(ls)" ;;
        esac
    done
    # The window manager goes with this display.
    xvfb_stop
fi
echo "window test passed"
