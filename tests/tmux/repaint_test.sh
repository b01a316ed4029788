# The screen comes back whole: after a stop from outside (SIGSTOP, then
# SIGCONT, as a shell's job control does it), with the shell's modes and
# output meanwhile, the editor sets its modes again and repaints; and C
# repaints every cell after other programs wrote over the screen (wall,
# write), also cells the editor itself has not changed.
source "$(dirname "$0")/lib.sh"

# modes TTY: the line discipline's echo and canonical flags.
modes() { stty -a < "$1" | tr ' ' '\n' | grep -E '^-?(echo|icanon)$' | tr '\n' ' '; }

# wait_screen TEXT: until the whole screen is the text again.
wait_screen() {
    local deadline=$((SECONDS + 10))
    while [ "$(screen)" != "$1" ]; do
        [ $SECONDS -lt $deadline ] || fail "the screen did not come back: $(diff <(echo "$1") <(screen))"
        sleep 0.02
    done
}

start
before=$(screen)
tty=$(tm display -p '#{pane_tty}')
editing=$(modes "$tty")
[ "$editing" = "-icanon -echo " ] || fail "the editor's modes: $editing"

pid=$(editor_pid)
kill -STOP "$pid"
for _ in $(seq 100); do
    [ "$(awk '{ print $3 }' "/proc/$pid/stat")" = T ] && break
    sleep 0.02
done
stty sane < "$tty"
printf '\033[2J\033[H$ the shell wrote here\r\n' > "$tty"
wait_for '$ the shell wrote here'
kill -CONT "$pid"
wait_screen "$before"
[ "$(modes "$tty")" = "$editing" ] || fail "after SIGCONT the modes are $(modes "$tty")"
# Keys act again, unechoed.
tm send-keys t
wait_row 2 "Type:  anarchy"
tm send-keys t
wait_row 2 "Type:  normal"

# C draws the screen as at the start; after other programs' output it draws
# the same, over every cell.
tm send-keys c
wait_row 2 "  Type:  normal"
before=$(screen)

printf '\033[5;5HBroadcast message from root\033[12;30Hwritten over' > "$tty"
wait_for "written over"
tm send-keys c
wait_screen "$before"

tm send-keys q
wait_exit
[ "$status" = 0 ] || fail "exit status $status"
expect_restored
echo "ok"
