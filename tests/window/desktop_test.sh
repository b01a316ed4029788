# The window on a desktop: a real X server (Xvfb) with a real window manager
# (openbox). The opening size with the frame at 1920 x 1080 and 1366 x 768;
# the title and its "*"; the close (Alt+F4, the window manager's) with
# unsaved changes asks first: Escape goes back with the picture as before,
# D ends with 0 and writes nothing, Return saves and ends with 0, SIGTERM
# while it asks writes the recovery file and ends with 143; the X server's
# end writes it too (129); a launch by the desktop entry's Exec line with a
# mission in another folder works in that folder; paste from the clipboard
# (Ctrl+V) and the selection (the middle button) into an entry line; Ctrl+S,
# Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z.
# Usage: bash desktop_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$(realpath "$1")
source=$(realpath "$2")
source "$source/tools/xvfb.sh"
test_scratch
export XDG_STATE_HOME="$scratch/state" HOME="$scratch"

# desktop WIDTH HEIGHT: a new X server of that size with openbox on it.
desktop() {
    xvfb_stop
    xvfb_start "$scratch" "${1}x${2}x24" || fail "no X server"
    wm_start
}

# start COMMAND...: in the background, until a window titled as a mission
# has the focus and its first frame.
start() { editor_start ' - msnedit' "$@"; }

has_frame() { xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; }

# owns SELECTION TEXT: the selection is TEXT's, as a program asking for it
# gets it.
owns() { timeout 5 xclip -o -selection "$1" 2>/dev/null | grep -qF -- "$2"; }

# asking: the question is over the picture (it differs from BEFORE.png).
asking() { window_differs "$1"; }

# changed_and_closing: DEMO with a level placed, and the close asking.
changed_and_closing() {
    start "$build/msnedit-window" demo
    xdotool key Tab Return
    window_title_is "*DEMO.msn - msnedit"
    window_settled ../before.png
    xdotool key alt+F4
    asking ../before.png
}

mkdir work
cd work
printf 'x' > alpha.rdl

# ---- The opening size, with the window manager's frame.
for size in 1920x1080 1366x768; do
    desktop "${size%x*}" "${size#*x}"
    start "$build/msnedit-window" demo
    # The frame as openbox gives it (left, right, top, bottom), and the
    # largest whole scale that fits with it: the size the window comes to.
    wait_until "$change_bound" "the window manager's frame" has_frame
    read -r l r t b < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    scale=1
    while [ $((640 * (scale + 1) + l + r)) -le "${size%x*}" ] && [ $((350 * (scale + 1) + t + b)) -le "${size#*x}" ]; do
        scale=$((scale + 1))
    done
    window_geometry_is "$((640 * scale))x$((350 * scale))"
    echo "$size: $(window_geometry), frame $l $r $t $b"
    # The window manager knows the smallest size, and keeps to it when the
    # window is made smaller.
    xprop -id "$window" WM_NORMAL_HINTS | grep -q "program specified minimum size: 640 by 350" ||
        fail "$size: no minimum size: $(xprop -id "$window" WM_NORMAL_HINTS)"
    xdotool windowsize "$window" 300 200
    window_geometry_is 640x350
    xdotool key q
    editor_finish 0
done
[ "$scale" = 2 ] || fail "1366 x 768: scale $scale"

desktop 1920 1080

# ---- The close asks; Escape goes back with the picture as it was.
start "$build/msnedit-window" demo
window_title_is "DEMO.msn - msnedit"
xdotool key Tab Return
window_title_is "*DEMO.msn - msnedit"
window_settled ../before.png
xdotool key alt+F4
asking ../before.png
xdotool key Escape
window_matches ../before.png
editor_ended && fail "Escape ended the editor"
# D: ends as Q, nothing written.
xdotool key alt+F4
asking ../before.png
xdotool key d
editor_finish 0
[ ! -e DEMO.msn ] || fail "Don't Save wrote DEMO.msn"
ls | grep -q save && fail "Don't Save left $(ls)"

# Return: saved, then the end.
changed_and_closing
xdotool key Return
editor_finish 0
tr -d '\r' < DEMO.msn | grep -qx 'alpha.rdl' || fail "Save wrote: $(cat DEMO.msn)"
rm DEMO.msn

# ---- Ctrl+S saves as F2; Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo, the
# title's mark with them. Q then keeps the unsaved change in the state folder.
start "$build/msnedit-window" demo
xdotool key Tab Return
window_title_is "*DEMO.msn - msnedit"
xdotool key ctrl+s
window_title_is "DEMO.msn - msnedit"
tr -d '\r' < DEMO.msn | grep -qx 'alpha.rdl' || fail "Ctrl+S wrote: $(cat DEMO.msn)"
xdotool key ctrl+z
window_title_is "*DEMO.msn - msnedit"
xdotool key ctrl+shift+z
window_title_is "DEMO.msn - msnedit"
xdotool key ctrl+z
window_title_is "*DEMO.msn - msnedit"
xdotool key ctrl+y
window_title_is "DEMO.msn - msnedit"
xdotool key ctrl+z q
editor_finish 0
[ "$(ls "$XDG_STATE_HOME/msnedit" | grep -c '^DEMO\.')" = 1 ] || fail "Q kept: $(ls "$XDG_STATE_HOME/msnedit")"
ls | grep -q save && fail "Q left $(ls)"
rm -r DEMO.msn "$XDG_STATE_HOME/msnedit"

# Without changes the close ends at once.
start "$build/msnedit-window" demo
xdotool key alt+F4
editor_finish 0

# SIGTERM while it asks: the recovery file, 143.
changed_and_closing
kill -TERM "$editor_pid"
editor_finish 143
[ ! -e DEMO.msn ] || fail "SIGTERM wrote the mission itself"
tr -d '\r' < DEMO.save.msn | grep -qx 'alpha.rdl' || fail "recovery: $(ls; cat DEMO.save.msn 2>/dev/null)"
grep -q "unsaved changes written to $PWD/DEMO.save.msn" "$scratch/stderr" || fail "stderr: $(cat "$scratch/stderr")"

# A later run names it, in the title and on stderr.
start "$build/msnedit-window" demo
window_title_is "DEMO.msn - msnedit (DEMO.save.msn holds unsaved changes of an earlier run; delete it once you have what it holds)"
xdotool key q
editor_finish 0
grep -q "DEMO.save.msn holds unsaved changes of an earlier run" "$scratch/stderr" || fail "stderr: $(cat "$scratch/stderr")"
rm DEMO.save.msn

# ---- Opened by the desktop entry with a mission in another folder: the
# window works there (its catalogue, and F2 saves there).
mkdir -p ../other
printf 'x' > ../other/zeta.rdl
printf 'name = Other\r\nnum_levels = 0\r\n' > ../other/Other.msn
exec_line=$(sed -n 's/^Exec=//p' "$source/console/window/msnedit-window.desktop")
[ "$exec_line" = "msnedit-window %f" ] || fail "Exec=$exec_line"
# shellcheck disable=SC2086 # the Exec line's words
start env PATH="$build:$PATH" ${exec_line/\%f/$scratch/other/Other.msn}
window_title_is "Other.msn - msnedit"
xdotool key Tab Return F2
file_has zeta.rdl ../other/Other.msn
xdotool key q
editor_finish 0

# ---- Paste: Ctrl+V types the clipboard's first line into an entry, the
# middle button the selection.
start "$build/msnedit-window" demo
window_settled ../start.png
printf 'Pasted title\nsecond line' | xclip -quiet -selection clipboard >/dev/null 2>&1 &
clipboard_pid=$!
printf 'Sel' | xclip -quiet -selection primary >/dev/null 2>&1 &
primary_pid=$!
cleanup_also='kill "$clipboard_pid" "$primary_pid" 2>/dev/null'
# Each selection has its owner before it is asked for.
wait_until "$change_bound" "the clipboard's owner" owns clipboard 'Pasted title'
wait_until "$change_bound" "the selection's owner" owns primary Sel
xdotool key n ctrl+v Return
xdotool key F3
# The entry line for the name, before the middle button.
wait_until "$change_bound" "the entry line for the name" window_other ../start.png
xdotool mousemove --window "$window" 600 300 click 2
xdotool key Return
wait_until "$change_bound" "Sel.msn, saved with the middle button's paste (files: $(ls))" test -e Sel.msn
file_has 'name = Pasted title' Sel.msn
kill "$clipboard_pid" "$primary_pid" 2>/dev/null || true
cleanup_also=""
xdotool key q
editor_finish 0

# ---- The X server ends with unsaved changes: the recovery file, 129.
start "$build/msnedit-window" demo
xdotool key Tab Return
window_title_is "*DEMO.msn - msnedit"
xvfb_stop
editor_finish 129
tr -d '\r' < DEMO.save.msn | grep -qx 'alpha.rdl' || fail "recovery after the display's end: $(ls)"
grep -q "unsaved changes written to $PWD/DEMO.save.msn" "$scratch/stderr" || fail "stderr: $(cat "$scratch/stderr")"

echo "desktop test passed"
