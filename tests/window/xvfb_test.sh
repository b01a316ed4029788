# The window in a real X server (Xvfb, no window manager): it opens at twice
# the display's size, shows the frame the model makes, pixel for pixel;
# real key presses and clicks (xdotool) edit a mission and F2 saves it; the
# close button's message ends it with status 0, SIGTERM with 143; a failed
# save shows its report and editing goes on; a mission that cannot be read at
# start-up shows its report and ends with status 1 and the message on stderr;
# the X server's end ends it with 129, as a hang-up; with no display at all
# it says so.
# Usage: bash xvfb_test.sh BUILD_DIR
set -euo pipefail

build=$(realpath "$1")
scratch=$(mktemp -d)
xvfb_pid=""
editor_pid=""
cleanup() {
    [ -n "$editor_pid" ] && kill -KILL "$editor_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    cd /
    rm -rf "$scratch"
}
trap cleanup EXIT
cd "$scratch"

fail() {
    echo "FAIL (line ${BASH_LINENO[0]}): $*" >&2
    exit 1
}

# A display number of its own: Xvfb picks a free one and names it.
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>display.txt 2>xvfb.log &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s display.txt ] && break
    sleep 0.05
done
[ -s display.txt ] || fail "Xvfb did not start: $(cat xvfb.log)"
export DISPLAY=":$(cat display.txt)"

mkdir work
cd work
printf 'x' > alpha.rdl
printf 'x' > beta.rdl

# start ARGS...: msnedit --window ARGS in the background; sets editor_pid
# (msnedit becomes msnedit-window in the same process) and window, once its
# title matches $title (by default that of a mission being edited).
start() {
    rm -f ../stderr
    "$build/msnedit" --window "$@" 2>../stderr &
    editor_pid=$!
    for _ in $(seq 200); do
        window=$(xdotool search --name "${title:- - msnedit$}" 2>/dev/null | head -1 || true)
        if [ -n "$window" ]; then
            # Real key presses (XTEST) go to the focused window.
            xdotool windowfocus "$window"
            return 0
        fi
        sleep 0.05
    done
    fail "no window: $(cat ../stderr 2>/dev/null)"
}

# ended: the program has ended by now.
ended() { ! kill -0 "$editor_pid" 2>/dev/null; }

# finish EXPECTED: the program ends with this status.
finish() {
    for _ in $(seq 200); do
        ended && break
        sleep 0.05
    done
    ended || fail "the program did not end"
    local status=0
    wait "$editor_pid" || status=$?
    editor_pid=""
    [ "$status" = "$1" ] || fail "exit status $status, expected $1; stderr: $(cat ../stderr)"
}

# shot FILE: the window's contents as the X server has them.
shot() { xwd -id "$window" -silent | convert xwd:- "$1"; }

# matches EXPECTED: the window shows this picture, within 5 s.
matches() {
    local differ=""
    for _ in $(seq 50); do
        shot ../shot.png
        differ=$(compare -metric AE ../shot.png "$1" null: 2>&1 || true)
        [ "$differ" = 0 ] && return 0
        sleep 0.1
    done
    fail "the window differs from $1 in $differ pixels"
}

# The start screen, with the pointer over pixel 100, 200 of the picture.
start demo
name=$(xdotool getwindowname "$window")
[ "$name" = "DEMO.msn - msnedit" ] || fail "title '$name'"
read -r width height < <(xdotool getwindowgeometry "$window" | awk '/Geometry/ { sub("x", " ", $2); print $2 }')
[ "$width x $height" = "1280 x 700" ] || fail "the window opens at $width x $height, not twice the display"
xdotool mousemove --window "$window" 200 400
"$build/msnedit_expected_frame" ../expected.ppm 2 100 200 demo
matches ../expected.ppm

# Keys: Tab to the mission, Enter places the catalogue's alpha in slot 1.
# Clicks: beta in the catalogue (row 8), then mission slot 2 (row 8), which
# places it. F2 saves.
xdotool key Tab Return
xdotool mousemove --window "$window" 72 202 click 1
sleep 0.2
xdotool mousemove --window "$window" 632 202 click 1
sleep 0.2
xdotool key F2
for _ in $(seq 100); do
    [ -f DEMO.msn ] && break
    sleep 0.05
done
[ -f DEMO.msn ] || fail "F2 saved nothing: $(ls)"
tr -d '\r' < DEMO.msn > saved.txt
grep -qx 'num_levels = 2' saved.txt || fail "saved: $(cat saved.txt)"
[ "$(sed -n '/^num_levels/{n;p;n;p}' saved.txt | tr '\n' ' ')" = "alpha.rdl beta.rdl " ] ||
    fail "saved levels: $(cat saved.txt)"

# The close button's message ends it as Q does.
"$build/msnedit_close_window" "$window"
finish 0

# SIGTERM while it waits.
start
kill -TERM "$editor_pid"
finish 143

# A save that fails: the report in the window, one key, and editing goes
# on; the close button then ends it with status 0.
start
xdotool key F3
xdotool type "no/such/dir/x"
xdotool key Return
sleep 0.3
ended && fail "a failed save ended the editor: $(cat ../stderr)"
xdotool key space
sleep 0.3
ended && fail "the key after the report ended the editor: $(cat ../stderr)"
"$build/msnedit_close_window" "$window"
finish 0

# A mission that cannot be read at start-up (reading it fails with EIO): the
# report in the window, one key, status 1, and the message on stderr too.
ln -sf /proc/self/mem broken.msn
title='^msnedit$' start broken
sleep 0.3
ended && fail "ended before the key: $(cat ../stderr)"
xdotool key space
finish 1
grep -q "Input/output error" ../stderr || fail "stderr: $(cat ../stderr)"
rm broken.msn

# The display goes away (the X server ends): the window's hang-up, 129 as
# a terminal's, and the program does not stay behind.
start
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""
finish 129

# No display at all: a message, not a window nobody can see.
set +e
err=$(env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR=/nonexistent "$build/msnedit-window" 2>&1 >/dev/null)
status=$?
set -e
[ "$status" = 1 ] || fail "without a display: status $status"
[[ "$err" == *"msnedit: cannot open a window: no display"* ]] || fail "without a display: $err"

echo "window test passed"
