# A terminal too small for the screen shows a notice and leaves the editor
# alone; made large enough again, it shows the screen as it was.
source "$(dirname "$0")/lib.sh"

start
tm send-keys Down
wait_styled 8 "$catalogBar 2 "

tm resize-window -y 24
wait_for "msnedit needs at least 80 x 25; this terminal is 80 x 24."
screen | grep -qF "Levels" && fail "the screen shows through the notice"
tm send-keys t  # not seen while the screen cannot be
tm resize-window -x 70 -y 30
wait_for "this terminal is 70 x 30."

tm resize-window -x 80 -y 25
wait_for "Levels"
screen | grep -qF "msnedit needs" && fail "the notice stayed"
row 2 | grep -qF "Type:  Normal" || fail "a key acted while the notice showed: $(row 2)"
[ "$(row 25)" = "╚═════════════════╝               ╚══════════════════╝╚════════════════════════╝" ] || fail "row 25 after the resize"
styled 8 | grep -qF "$catalogBar 2 " || fail "the bar is not back on row 8"

# Larger is fine: the screen stays at the top-left.
tm resize-window -x 100 -y 30
tm send-keys Down
wait_styled 9 "$catalogBar 3 "
row 1 | grep -qxF "╔═════════════════╗╔═══════════════════════════════════════╗╔══════════════════╗" ||
    fail "the screen left the top-left corner"

# Small again, Q still ends the editor, as the notice says.
tm resize-window -x 60 -y 20
wait_for "msnedit needs at least"
tm send-keys q
wait_exit
[ "$status" = 0 ] || fail "exit status $status"
expect_restored
echo "ok"
