# The mouse in a terminal larger than the screen (100 x 32): beyond the
# 80 x 25 screen a report presses, releases and moves nothing, a button held
# as the pointer leaves is released, and one pressed there stays up for the
# editor until it is released; the wheel is the Up and Down keys on the
# screen, and nothing beyond it.
source "$(dirname "$0")/lib.sh"

touch alpha.rdl beta.rdl gamma.rdl
new_server
tm -f /dev/null new-session -d -x 100 -y 32 "bash $scratch/run.sh"
tm set -g status off
wait_for "Levels"

# The wheel moves the catalogue's bar a row a notch.
send_mouse 65 10 10
wait_styled 8 "$catalogBar 2 "
send_mouse 65 30 25
wait_styled 9 "$catalogBar 3 "
send_mouse 64 80 1
wait_styled 8 "$catalogBar 2 "
# Beyond the screen it does nothing: two notches down there, one up here.
send_mouse 65 81 10
send_mouse 65 10 26
send_mouse 64 10 10
wait_styled 7 "$catalogBar 1 "

click 0 40 7
wait_row 7 "║ 1   alpha        ║"
wait_for "Levels: 1"

# Clicks beside and below the screen: no level removed, no type toggled.
click 2 40 26
click 2 40 32
click 2 100 7
click 0 81 2
click 0 90 2
sync
screen | grep -qF "Levels: 1" || fail "a right click below the screen removed a level"

# The statistics stay where the pointer left the screen.
send_mouse 35 30 12
wait_row 17 "Mouse X: 30"
send_mouse 35 95 12
send_mouse 35 30 30
sync
row 17 | grep -qF "Mouse X: 30" || fail "motion beyond the screen moved the pointer: $(row 17)"
row 18 | grep -qF "Mouse Y: 12" || fail "motion beyond the screen moved the pointer: $(row 18)"

# Pressed beside the screen, dragged onto "F2 - Save", released there: no save.
send_mouse 0 90 20
send_mouse 32 60 20
sleep 0.5 # held for several passes
send_mouse 0 60 20 m
sync
[ -e None.msn ] && fail "a press beside the screen saved when dragged onto F2"

# Held on slot 1, dragged out below and back onto slot 2 still held: released
# as it left, so nothing is placed in slot 2.
send_mouse 0 40 7
send_mouse 32 40 30
send_mouse 32 40 8
sleep 0.5 # held for several passes
send_mouse 0 40 8 m
sync
row 8 | grep -qF "║ 2                ║" || fail "a button held back onto the screen placed a level: $(row 8)"
screen | grep -qF "Levels: 1" || fail "the levels changed"

# Released, a new press on the screen acts as ever.
click 0 40 8
wait_row 8 "║ 2   alpha        ║"

tm send-keys q
wait_exit
[ "$status" = 0 ] || fail "exit status $status"
expect_restored
echo "ok"
