# The terminal's title is the window's: the mission as spelt on disk, "*"
# while unsaved, the notes of recovery files; undo (Ctrl+_) and redo
# (Ctrl+Y) bring the mark back and take it away; Ctrl+S saves as F2; Q with
# unsaved changes keeps them in the state folder, which the next run names
# at its start (on stderr too, when stderr is not the terminal); the title
# before is given back at the end.
source "$(dirname "$0")/lib.sh"

printf 'name = Ice\r\ntype = normal\r\nnum_levels = 1\r\nsnow.rdl\r\n' > glacier.msn
cp glacier.msn glacier.before
cat > run2.sh <<SCRIPT
ulimit -c 0
stty -g > stty.before
env TERM=tmux-256color XDG_STATE_HOME=$scratch/state "$bin" "\$@" 2> stderr.txt
echo \$? > status
stty -g > stty.after
exec sleep 600
SCRIPT

title() { tm display -p '#{pane_title}'; }
wait_title() {
    local deadline=$((SECONDS + 10))
    while [ "$(title)" != "$1" ]; do
        [ $SECONDS -lt $deadline ] || fail "the title never read '$1' (it reads '$(title)')"
        sleep 0.02
    done
}

new_server
tm -f /dev/null new-session -d -x 80 -y 25 "printf '\033]2;before\007'; bash $scratch/run2.sh GLACIER"
tm set -g status off
wait_for "Levels"
wait_title "glacier.msn - msnedit"
tm send-keys t
wait_title "*glacier.msn - msnedit"
tm send-keys C-_
wait_title "glacier.msn - msnedit"
wait_row 2 "Type:  normal"
tm send-keys C-y
wait_title "*glacier.msn - msnedit"
wait_row 2 "Type:  anarchy"
tm send-keys C-s
wait_title "glacier.msn - msnedit"
wait_file "type = anarchy" glacier.msn "Ctrl+S did not save"
# Undo goes back past the save: the mark comes back.
tm send-keys C-_
wait_title "*glacier.msn - msnedit"
tm send-keys q
wait_exit
[ "$status" = 0 ] || fail "status $status after Q"
wait_title "before"
grep -q "type = anarchy" glacier.msn || fail "Q changed the mission"
[ "$(ls | grep -c '^glacier')" = 2 ] || fail "Q left files beside the mission: $(ls)"
kept=$(ls state/msnedit/)
[ "$(echo "$kept" | wc -l)" = 1 ] && [[ "$kept" == glacier.*.1.msn ]] || fail "kept in the state folder: $kept"
# What F2 would have written: the mission as undo left it, and the comment line.
{ cat glacier.before; tail -n 1 glacier.msn; } | cmp -s - "state/msnedit/$kept" ||
    fail "the kept copy is not what F2 would write: $(cat -A "state/msnedit/$kept")"
grep -qF "msnedit: unsaved changes kept in $scratch/state/msnedit/$kept; delete it once you have what it holds" \
    stderr.txt || fail "stderr after Q: $(cat stderr.txt)"

# The next run says so at its start: in the title, and on stderr (not the
# terminal here) before the screen opens.
tm respawn-pane -k "bash $scratch/run2.sh glacier"
wait_for "Levels"
note="$scratch/state/msnedit/$kept holds unsaved changes of an earlier run; delete it once you have what it holds"
wait_title "glacier.msn - msnedit ($note)"
grep -qF "msnedit: $note" stderr.txt || fail "stderr at the start: $(cat stderr.txt)"
tm send-keys q
wait_exit
echo "ok"
