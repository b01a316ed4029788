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
test_scratch
holder_pid=""
cleanup_also='[ -z "$holder_pid" ] || kill "$holder_pid" 2>/dev/null'

xvfb_start "$scratch" || fail "no X server"

mkdir work
cd work
printf 'x' > alpha.rdl
printf 'x' > beta.rdl

# start ARGS...: msnedit --window ARGS in the background, under the file
# size limit $filesize when set, until its window (titled $title, by default
# as a mission being edited) has the focus and its first frame (msnedit
# becomes msnedit-window in the same process).
start() {
    editor_start "${title:- - msnedit$}" limited "$build/msnedit" --window "$@"
}
limited() {
    [ -z "${filesize:-}" ] || ulimit -f "$filesize"
    exec "$@"
}

# The start screen, with the pointer already over pixel 100, 200 of the
# picture where the window opens (at 160, 100): the mouse driver's reset
# takes the host's pointer.
xdotool mousemove 360 500
start demo
[ "$(window_title)" = "DEMO.msn - msnedit" ] || fail "title '$(window_title)'"
[ "$(window_geometry)" = "1280x700" ] || fail "the window opens at $(window_geometry), not twice the display"
xdotool mousemove --window "$window" 200 400
"$build/msnedit_expected_frame" ../expected.ppm 2 100 200 demo
window_matches ../expected.ppm

# Alt+Enter with no window manager to make it full screen: the window covers
# the screen itself and the picture, still 2 x, stands in its middle (where
# the window stood, so the pointer is over the same pixel); Alt+Enter again
# and the window is as it was.
convert ../expected.ppm -background black -gravity center -extent 1600x900 ../expected-full.png
xdotool key alt+Return
window_geometry_is 1600x900
window_matches ../expected-full.png
xdotool key alt+Return
window_geometry_is 1280x700
window_matches ../expected.ppm

# Keys and clicks place alpha and beta; F2 saves.
two_levels_saved DEMO.msn
tr -d '\r' < DEMO.msn > saved.txt
grep -qx 'num_levels = 2' saved.txt || fail "saved: $(cat saved.txt)"
[ "$(sed -n '/^num_levels/{n;p;n;p}' saved.txt | tr '\n' ' ')" = "alpha.rdl beta.rdl " ] ||
    fail "saved levels: $(cat saved.txt)"

# The close button's message ends it as Q does.
"$build/msnedit_close_window" "$window"
editor_finish 0

saved_or_ended() { grep -q "type = $1" None.msn 2>/dev/null || editor_ended; }
within_bound() {
    local size
    size=$(window_geometry)
    [ "${size%x*}" -le 8192 ] && [ "${size#*x}" -le 8192 ]
}

# Any size a client forces (the X server's largest is 32767 x 32767): the
# window is set back within 8192 x 8192, which every renderer draws, and
# goes on; after each, T and F2 reach the editor, which saves the type.
start
type=normal
for size in 32767x32767 32767x350 640x32767 23170x23170 16384x16384 8193x8193 8192x8192 640x350 32767x32767 1280x700; do
    xdotool windowsize "$window" "${size%x*}" "${size#*x}"
    xdotool key t F2
    [ "$type" = normal ] && type=anarchy || type=normal
    poll "$change_bound" saved_or_ended "$type" || fail "at $size the keys did not reach the editor"
    editor_ended && fail "the window at $size ended the editor: $(cat "$scratch/stderr")"
    poll "$change_bound" within_bound || fail "the window stays at $(window_geometry) after $size"
done
"$build/msnedit_close_window" "$window"
editor_finish 0
rm None.msn

# SIGTERM while it waits; the pointer outside the window at the start: the
# reset puts the driver's pointer in the centre.
xdotool mousemove 10 10
start
"$build/msnedit_expected_frame" ../expected.ppm 2 320 175
window_matches ../expected.ppm
kill -TERM "$editor_pid"
editor_finish 143

# A save that fails: the report in the window, one key, and editing goes
# on; the close button then ends it with status 0.
start
window_settled ../start.png
# The entry line (its cursor blinks), then the report, which one key ends.
changes xdotool key F3
xdotool type "no/such/dir/x"
xdotool key Return
xdotool key space
window_matches ../start.png
editor_ended && fail "the key after the report ended the editor: $(cat "$scratch/stderr")"
"$build/msnedit_close_window" "$window"
editor_finish 0

# A mission that cannot be read at start-up (reading it fails with EIO): the
# report in the window, one key, status 1, and the message on stderr too.
ln -sf /proc/self/mem broken.msn
title='^msnedit$' start broken
editor_ended && fail "ended before the key: $(cat "$scratch/stderr")"
xdotool key space
editor_finish 1
grep -q "Input/output error" "$scratch/stderr" || fail "stderr: $(cat "$scratch/stderr")"
rm broken.msn

# A save past the file size limit: SIGXFSZ is ignored, the save's failure
# is reported and editing goes on; the old file stays, and no other.
printf 'name = Limit\r\ntype = normal\r\n' > LIMIT.msn
cp LIMIT.msn ../limit.before
filesize=0 start limit
window_settled ../start.png
changes xdotool key F2
editor_ended && fail "a save past the size limit ended the editor: $(cat "$scratch/stderr")"
xdotool key space
window_matches ../start.png
editor_ended && fail "the key after the report ended the editor: $(cat "$scratch/stderr")"
cmp -s LIMIT.msn ../limit.before || fail "a save past the size limit changed the file"
leftover=$(find . -name '.msnedit-*')
[ -z "$leftover" ] || fail "a save past the size limit left $leftover"
"$build/msnedit_close_window" "$window"
editor_finish 0
rm LIMIT.msn

# An open that blocks: another process holds a lease on the mission, and the
# open waits for it to give the file up (45 s). SIGTERM ends the wait.
printf 'name = Leased\r\n' > LEASED.msn
perl -e '$| = 1; open(my $f, "<", $ARGV[0]) or die; $SIG{IO} = "IGNORE";
         fcntl($f, 1024, 1) or die "no lease: $!\n"; print "held\n"; sleep 60' LEASED.msn > ../lease.txt 2>&1 &
holder_pid=$!
wait_until 10 "the lease's holder" test -s ../lease.txt
if [ "$(cat ../lease.txt)" = held ]; then
    # The window shows before the mission is read; the open then waits for
    # the holder, which the kernel tells (the lease is breaking).
    (
        exec "$build/msnedit" --window leased
    ) 2>"$scratch/stderr" &
    editor_pid=$!
    window_find "$editor_pid" '^msnedit$'
    wait_until "$change_bound" "the open that waits for the lease" grep -q "BREAKING.* $holder_pid " /proc/locks
    editor_ended && fail "the leased mission did not block: $(cat "$scratch/stderr")"
    kill -TERM "$editor_pid"
    editor_finish 143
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
xvfb_stop
editor_finish 129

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
