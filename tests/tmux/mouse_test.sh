# The mouse in a real terminal, reports sent in the form the editor asked
# tmux for: the pointer starts in the centre, the type box acts once per
# click, clicks place and remove, the statistics follow the pointer, F2
# saves, and "Q - To Off" ends the editor.
source "$(dirname "$0")/lib.sh"

touch alpha.rdl
start
[ "$(tm display -p '#{mouse_any_flag}')" = 1 ] || fail "the editor did not ask for every motion"
[ "$(tm display -p '#{mouse_sgr_flag}')" = 1 ] || fail "the editor did not ask for the SGR form"
# The terminal says nothing of the pointer until it moves: until then the
# driver's reset has put it in the centre of the screen (320, 175).
wait_row 17 "Mouse X: 41 "
wait_row 18 "Mouse Y: 13 "

click 0 70 2
wait_row 2 "Type:  anarchy"
click 0 65 3
wait_row 2 "Type:  normal"

# The statistics follow the pointer, no button down.
send_mouse 35 30 12
wait_row 17 "Mouse X: 30"
wait_row 18 "Mouse Y: 12"

# A left click on a mission row places the catalogue's selected level (alpha).
click 0 40 9
wait_row 9 "║ 3   alpha        ║"
wait_for "Levels: 1"
click 0 45 7
wait_row 7 "║ 1   alpha        ║"
click 0 45 8
wait_row 8 "║ 2   alpha        ║"
wait_for "Levels: 3"

# A right click removes one, and only one, also when held for 100 ms.
click 2 40 9
wait_row 9 "║ 3                ║"
wait_for "Levels: 2"
send_mouse 2 40 7
sleep 0.1  # a quick click's length, not a wait for the screen
send_mouse 2 40 7 m
sync
screen | grep -qF "Levels: 1" || fail "a quick right click removed more than one entry"

# A click on "F2 - Save" writes the mission.
click 0 60 20
deadline=$((SECONDS + 10))
until [ -s None.msn ]; do
    [ $SECONDS -lt $deadline ] || fail "F2 - Save wrote nothing"
    sleep 0.02
done
grep -q $'^num_levels = 1\r$' None.msn || fail "the saved mission: $(cat -v None.msn)"

# A click on "Q - To Off" ends the editor with the terminal given back.
click 0 25 10
wait_exit
[ "$status" = 0 ] || fail "exit status $status"
expect_restored
echo "ok"
