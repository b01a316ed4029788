# The window in a real X server (Xvfb, no window manager): it opens at twice
# the display's size, shows the frame the model makes, pixel for pixel, and
# Alt+Enter makes it cover the screen and back;
# real key presses and clicks (xdotool) edit a mission and F2 saves it; the
# close button's message ends it with status 0, SIGTERM with 143; a failed
# save shows its report and editing goes on; a mission that cannot be read at
# start-up shows its report and ends with status 1 and the message on stderr;
# a save past the file size limit (ulimit -f 0) is reported and leaves no
# file; SIGTERM ends an open of the mission that blocks (the file leased by
# another process) with 143; the X server's end ends it with 129, as a
# hang-up; a display that cannot be reached, or none at all, is named.
# Usage: bash xvfb_test.sh BUILD_DIR
set -euo pipefail

build=$(realpath "$1")
source "$(dirname "$0")/../../tools/xvfb.sh"
scratch=$(mktemp -d)
editor_pid=""
holder_pid=""
cleanup() {
    [ -n "$editor_pid" ] && kill -KILL "$editor_pid" 2>/dev/null || true
    [ -n "$holder_pid" ] && kill "$holder_pid" 2>/dev/null || true
    xvfb_stop
    cd /
    rm -rf "$scratch"
}
trap cleanup EXIT
cd "$scratch"

fail() {
    echo "FAIL (line ${BASH_LINENO[0]}): $*" >&2
    exit 1
}

xvfb_start "$scratch" || fail "no X server"

mkdir work
cd work
printf 'x' > alpha.rdl
printf 'x' > beta.rdl

# start ARGS...: msnedit --window ARGS in the background, under the file
# size limit $filesize when set; sets editor_pid (msnedit becomes
# msnedit-window in the same process) and window, once its title matches
# $title (by default that of a mission being edited).
start() {
    rm -f ../stderr
    (
        [ -z "${filesize:-}" ] || ulimit -f "$filesize"
        exec "$build/msnedit" --window "$@"
    ) 2>../stderr &
    editor_pid=$!
    window=$(xvfb_window "$editor_pid" "${title:- - msnedit$}") || fail "no window: $(cat ../stderr 2>/dev/null)"
    # Real key presses (XTEST) go to the focused window.
    xdotool windowfocus "$window"
}

# ended: the program has ended by now.
ended() { ! kill -0 "$editor_pid" 2>/dev/null; }

# finish EXPECTED: the program ends with this status.
finish() {
    xvfb_wait "$editor_pid" || fail "the program did not end"
    editor_pid=""
    [ "$xvfb_status" = "$1" ] || fail "exit status $xvfb_status, expected $1; stderr: $(cat ../stderr)"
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

# geometry: the window's size, WIDTHxHEIGHT; has_geometry SIZE: it is that
# within 5 s.
geometry() { xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }'; }
has_geometry() {
    for _ in $(seq 50); do
        [ "$(geometry)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "the window is $(geometry), not $1"
}

# The start screen, with the pointer already over pixel 100, 200 of the
# picture where the window opens (at 160, 100): the mouse driver's reset
# takes the host's pointer.
xdotool mousemove 360 500
start demo
name=$(xdotool getwindowname "$window")
[ "$name" = "DEMO.msn - msnedit" ] || fail "title '$name'"
[ "$(geometry)" = "1280x700" ] || fail "the window opens at $(geometry), not twice the display"
xdotool mousemove --window "$window" 200 400
"$build/msnedit_expected_frame" ../expected.ppm 2 100 200 demo
matches ../expected.ppm

# Alt+Enter with no window manager to make it full screen: the window covers
# the screen itself and the picture, still 2 x, stands in its middle (where
# the window stood, so the pointer is over the same pixel); Alt+Enter again
# and the window is as it was.
convert ../expected.ppm -background black -gravity center -extent 1600x900 ../expected-full.png
xdotool key alt+Return
has_geometry 1600x900
matches ../expected-full.png
xdotool key alt+Return
has_geometry 1280x700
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

# Any size a client forces (the X server's largest is 32767 x 32767): the
# window is set back within 8192 x 8192, which every renderer draws, and
# goes on; after each, T and F2 reach the editor, which saves the type.
start
type=normal
for size in 32767x32767 32767x350 640x32767 23170x23170 16384x16384 8193x8193 8192x8192 640x350 32767x32767 1280x700; do
    xdotool windowsize "$window" "${size%x*}" "${size#*x}"
    xdotool key t F2
    [ "$type" = normal ] && type=anarchy || type=normal
    for _ in $(seq 100); do
        grep -q "type = $type" None.msn 2>/dev/null && break
        ended && fail "the window at $size ended the editor: $(cat ../stderr)"
        sleep 0.05
    done
    grep -q "type = $type" None.msn 2>/dev/null || fail "at $size the keys did not reach the editor"
    width=$(geometry)
    width=${width%x*}
    [ "$width" -le 8192 ] || fail "the window stays at $(geometry) after $size"
done
"$build/msnedit_close_window" "$window"
finish 0
rm None.msn

# SIGTERM while it waits; the pointer outside the window at the start: the
# reset puts the driver's pointer in the centre.
xdotool mousemove 10 10
start
"$build/msnedit_expected_frame" ../expected.ppm 2 320 175
matches ../expected.ppm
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

# A save past the file size limit: SIGXFSZ is ignored, the save's failure
# is reported and editing goes on; the old file stays, and no other.
printf 'name = Limit\r\ntype = normal\r\n' > LIMIT.msn
cp LIMIT.msn ../limit.before
filesize=0 start limit
xdotool key F2
sleep 0.5
ended && fail "a save past the size limit ended the editor: $(cat ../stderr)"
xdotool key space
sleep 0.3
ended && fail "the key after the report ended the editor: $(cat ../stderr)"
cmp -s LIMIT.msn ../limit.before || fail "a save past the size limit changed the file"
leftover=$(find . -name '.msnedit-*')
[ -z "$leftover" ] || fail "a save past the size limit left $leftover"
"$build/msnedit_close_window" "$window"
finish 0
rm LIMIT.msn

# An open that blocks: another process holds a lease on the mission, and the
# open waits for it to give the file up (45 s). SIGTERM ends the wait.
printf 'name = Leased\r\n' > LEASED.msn
perl -e '$| = 1; open(my $f, "<", $ARGV[0]) or die; $SIG{IO} = "IGNORE";
         fcntl($f, 1024, 1) or die "no lease: $!\n"; print "held\n"; sleep 60' LEASED.msn > ../lease.txt 2>&1 &
holder_pid=$!
for _ in $(seq 100); do
    [ -s ../lease.txt ] && break
    sleep 0.05
done
if [ "$(cat ../lease.txt)" = held ]; then
    title='^msnedit$' start leased
    sleep 0.5
    ended && fail "the leased mission did not block: $(cat ../stderr)"
    kill -TERM "$editor_pid"
    finish 143
else
    echo "skipped: an open that blocks ($(cat ../lease.txt))"
fi
kill "$holder_pid" 2>/dev/null || true
wait "$holder_pid" 2>/dev/null || true
holder_pid=""
rm LEASED.msn

# The display goes away (the X server ends): the window's hang-up, 129 as
# a terminal's, and the program does not stay behind.
start
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""
finish 129

# The display that DISPLAY names cannot be reached: named, with SDL's reason.
set +e
err=$(XDG_RUNTIME_DIR=/nonexistent "$build/msnedit-window" 2>&1 >/dev/null)
status=$?
set -e
[ "$status" = 1 ] || fail "with an unreachable display: status $status"
[[ "$err" == *"msnedit: cannot open a window on the display DISPLAY=$DISPLAY names: "?* ]] ||
    fail "with an unreachable display: $err"

# No display at all: a message, not a window nobody can see.
set +e
err=$(env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR=/nonexistent "$build/msnedit-window" 2>&1 >/dev/null)
status=$?
set -e
[ "$status" = 1 ] || fail "without a display: status $status"
[[ "$err" == *"msnedit: cannot open a window: no display"* ]] || fail "without a display: $err"

echo "window test passed"
