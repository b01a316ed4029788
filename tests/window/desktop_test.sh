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
scratch=$(mktemp -d)
wm_pid=""
editor_pid=""
cleanup() {
    [ -n "$editor_pid" ] && kill -KILL "$editor_pid" 2>/dev/null || true
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    xvfb_stop
    cd /
    rm -rf "$scratch"
}
trap cleanup EXIT
cd "$scratch"
export XDG_STATE_HOME="$scratch/state" HOME="$scratch"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# desktop WIDTH HEIGHT: a new X server of that size with openbox on it.
desktop() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null || true
    xvfb_stop
    xvfb_start "$scratch" "${1}x${2}x24" || fail "no X server"
    openbox --config-file /dev/null >openbox.log 2>&1 &
    wm_pid=$!
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.05
    done
    fail "openbox did not start: $(cat openbox.log)"
}

# start COMMAND...: in the background; sets editor_pid and window once a
# window titled as a mission is there.
start() {
    rm -f "$scratch/stderr"
    "$@" 2>"$scratch/stderr" &
    editor_pid=$!
    for _ in $(seq 200); do
        window=$(xdotool search --name ' - msnedit' 2>/dev/null | head -1 || true)
        if [ -n "$window" ]; then
            sleep 0.3  # the frame's size is settled
            xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
            return 0
        fi
        sleep 0.05
    done
    fail "no window: $(cat "$scratch/stderr" 2>/dev/null)"
}

ended() { ! kill -0 "$editor_pid" 2>/dev/null; }

finish() {
    xvfb_wait "$editor_pid" || fail "the program did not end"
    editor_pid=""
    [ "$xvfb_status" = "$1" ] || fail "exit status $xvfb_status, expected $1; stderr: $(cat "$scratch/stderr")"
}

title() { xdotool getwindowname "$window"; }

# title_is TEXT: within 5 s.
title_is() {
    for _ in $(seq 100); do
        [ "$(title)" = "$1" ] && return 0
        sleep 0.05
    done
    fail "title '$(title)', expected '$1'"
}

shot() { xwd -id "$window" -silent | convert xwd:- "$1"; }

differs() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

# asking: the question is over the picture (it differs from BEFORE.png).
asking() {
    for _ in $(seq 50); do
        shot "$scratch/now.png"
        [ "$(differs "$scratch/now.png" "$1")" != 0 ] && return 0
        sleep 0.1
    done
    fail "no question over the picture"
}

# changed_and_closing: DEMO with a level placed, and the close asking.
changed_and_closing() {
    start "$build/msnedit-window" demo
    xdotool key Tab Return
    title_is "*DEMO.msn - msnedit"
    shot ../before.png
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
    read -r width height < <(xdotool getwindowgeometry "$window" | awk '/Geometry/ { sub("x", " ", $2); print $2 }')
    # The frame as openbox gives it: left, right, top, bottom.
    read -r l r t b < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    scale=$((width / 640))
    [ "$width x $height" = "$((640 * scale)) x $((350 * scale))" ] || fail "$size: opened at $width x $height"
    [ $((width + l + r)) -le "${size%x*}" ] && [ $((height + t + b)) -le "${size#*x}" ] ||
        fail "$size: $width x $height with its frame does not fit"
    next=$((scale + 1))
    [ $((640 * next + l + r)) -gt "${size%x*}" ] || [ $((350 * next + t + b)) -gt "${size#*x}" ] ||
        fail "$size: opened at $scale x where $next x fits"
    echo "$size: ${width} x ${height}, frame $l $r $t $b"
    # The window manager knows the smallest size, and keeps to it when the
    # window is made smaller.
    xprop -id "$window" WM_NORMAL_HINTS | grep -q "program specified minimum size: 640 by 350" ||
        fail "$size: no minimum size: $(xprop -id "$window" WM_NORMAL_HINTS)"
    xdotool windowsize "$window" 300 200
    sleep 0.3
    [ "$(xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }')" = 640x350 ] ||
        fail "$size: made smaller than the display: $(xdotool getwindowgeometry "$window")"
    xdotool key q
    finish 0
done
[ "$scale" = 2 ] || fail "1366 x 768: scale $scale"

desktop 1920 1080

# ---- The close asks; Escape goes back with the picture as it was.
start "$build/msnedit-window" demo
title_is "DEMO.msn - msnedit"
xdotool key Tab Return
title_is "*DEMO.msn - msnedit"
sleep 0.3
shot ../before.png
xdotool key alt+F4
asking ../before.png
xdotool key Escape
for _ in $(seq 50); do
    shot ../now.png
    [ "$(differs ../now.png ../before.png)" = 0 ] && break
    sleep 0.1
done
[ "$(differs ../now.png ../before.png)" = 0 ] || fail "the picture after Escape differs from before"
ended && fail "Escape ended the editor"
# D: ends as Q, nothing written.
xdotool key alt+F4
asking ../before.png
xdotool key d
finish 0
[ ! -e DEMO.msn ] || fail "Don't Save wrote DEMO.msn"
ls | grep -q save && fail "Don't Save left $(ls)"

# Return: saved, then the end.
changed_and_closing
xdotool key Return
finish 0
tr -d '\r' < DEMO.msn | grep -qx 'alpha.rdl' || fail "Save wrote: $(cat DEMO.msn)"
rm DEMO.msn

# ---- Ctrl+S saves as F2; Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo, the
# title's mark with them. Q then keeps the unsaved change in the state folder.
start "$build/msnedit-window" demo
xdotool key Tab Return
title_is "*DEMO.msn - msnedit"
xdotool key ctrl+s
title_is "DEMO.msn - msnedit"
tr -d '\r' < DEMO.msn | grep -qx 'alpha.rdl' || fail "Ctrl+S wrote: $(cat DEMO.msn)"
xdotool key ctrl+z
title_is "*DEMO.msn - msnedit"
xdotool key ctrl+shift+z
title_is "DEMO.msn - msnedit"
xdotool key ctrl+z
title_is "*DEMO.msn - msnedit"
xdotool key ctrl+y
title_is "DEMO.msn - msnedit"
xdotool key ctrl+z q
finish 0
[ "$(ls "$XDG_STATE_HOME/msnedit" | grep -c '^DEMO\.')" = 1 ] || fail "Q kept: $(ls "$XDG_STATE_HOME/msnedit")"
ls | grep -q save && fail "Q left $(ls)"
rm -r DEMO.msn "$XDG_STATE_HOME/msnedit"

# Without changes the close ends at once.
start "$build/msnedit-window" demo
xdotool key alt+F4
finish 0

# SIGTERM while it asks: the recovery file, 143.
changed_and_closing
kill -TERM "$editor_pid"
finish 143
[ ! -e DEMO.msn ] || fail "SIGTERM wrote the mission itself"
tr -d '\r' < DEMO.save.msn | grep -qx 'alpha.rdl' || fail "recovery: $(ls; cat DEMO.save.msn 2>/dev/null)"
grep -q "unsaved changes written to $PWD/DEMO.save.msn" "$scratch/stderr" || fail "stderr: $(cat "$scratch/stderr")"

# A later run names it, in the title and on stderr.
start "$build/msnedit-window" demo
title_is "DEMO.msn - msnedit (DEMO.save.msn holds unsaved changes of an earlier run; delete it once you have what it holds)"
xdotool key q
finish 0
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
title_is "Other.msn - msnedit"
xdotool key Tab Return F2
for _ in $(seq 100); do
    tr -d '\r' < ../other/Other.msn | grep -qx 'zeta.rdl' && break
    sleep 0.05
done
tr -d '\r' < ../other/Other.msn | grep -qx 'zeta.rdl' || fail "saved in the other folder: $(cat ../other/Other.msn)"
xdotool key q
finish 0

# ---- Paste: Ctrl+V types the clipboard's first line into an entry, the
# middle button the selection.
start "$build/msnedit-window" demo
printf 'Pasted title\nsecond line' | xclip -quiet -selection clipboard >/dev/null 2>&1 &
clipboard_pid=$!
printf 'Sel' | xclip -quiet -selection primary >/dev/null 2>&1 &
primary_pid=$!
sleep 0.3
xdotool key n ctrl+v Return
xdotool key F3
xdotool mousemove --window "$window" 600 300 click 2
xdotool key Return
for _ in $(seq 100); do
    [ -e Sel.msn ] && break
    sleep 0.05
done
[ -e Sel.msn ] || fail "the middle button's paste: $(ls)"
tr -d '\r' < Sel.msn | grep -qx 'name = Pasted title' || fail "Ctrl+V pasted: $(cat Sel.msn)"
kill "$clipboard_pid" "$primary_pid" 2>/dev/null || true
xdotool key q
finish 0

# ---- The X server ends with unsaved changes: the recovery file, 129.
start "$build/msnedit-window" demo
xdotool key Tab Return
title_is "*DEMO.msn - msnedit"
kill "$wm_pid"
wait "$wm_pid" 2>/dev/null || true
wm_pid=""
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""
finish 129
tr -d '\r' < DEMO.save.msn | grep -qx 'alpha.rdl' || fail "recovery after the display's end: $(ls)"
grep -q "unsaved changes written to $PWD/DEMO.save.msn" "$scratch/stderr" || fail "stderr: $(cat "$scratch/stderr")"

echo "desktop test passed"
