# Nothing lost on the ways out that a terminal has: a closed terminal (the
# pane killed: its pty closes, with SIGHUP or, under nohup, without), SIGHUP,
# SIGTERM, Ctrl+C and an abort with unsaved changes write Mine.save.msn
# (spelt as the mission is on disk) beside the mission (or Mine.save.1.msn,
# never over an earlier one) with the mission's mode, leave the mission file
# as it was, name the file on stderr and end with 128 + N; then
# `msnedit mine.save` shows the same lists. Without changes nothing is written.
source "$(dirname "$0")/lib.sh"

# The editor with its stderr kept, under an optional prefix (such as a trap
# that ignores SIGHUP, as nohup does).
cat > keep.sh <<SCRIPT
eval "\$1"
ulimit -c 0
shift
env TERM=tmux-256color "$bin" "\$@" 2>stderr.txt
echo \$? > status
exec sleep 600
SCRIPT

touch Castle.rdl cave.RDL
printf 'name = Mine\r\ntype = normal\r\nnum_levels = 1\r\nCastle.rdl\r\n' > Mine.msn
# Narrower than a new file: the recovery file is to be no more readable.
chmod 640 Mine.msn
cp Mine.msn Mine.before

# begin PREFIX: the editor on Mine, with cave placed into slot 2 and as
# secret level 1 reached from level 2: unsaved changes.
begin() {
    new_server
    rm -f status stderr.txt
    tm -f /dev/null new-session -d -x 80 -y 25 "bash $scratch/keep.sh $(printf %q "$1") mine"
    tm set -g status off
    wait_for "Levels"
    [ "${2:-change}" = change ] || return 0
    tm send-keys Down Tab Down Enter Tab Enter
    wait_row 7 "1   cave         0"
    tm send-keys -l 2
    tm send-keys Enter
    wait_row 7 "1   cave         2"
    panes=$(screen | sed -n '7,10p' | cut -c35-80)
}

# gone PID: until the process has ended.
gone() {
    local deadline=$((SECONDS + 10))
    while kill -0 "$1" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || fail "the editor did not end"
        sleep 0.02
    done
}

# wait_status: until the wrapper has written the status.
wait_status() {
    local deadline=$((SECONDS + 10))
    while [ ! -s status ]; do
        [ $SECONDS -lt $deadline ] || fail "no exit status"
        sleep 0.02
    done
}

# way PREFIX HOW EXPECTED-STATUS: one way out with changes; the recovery
# file is then Mine.save.msn (or the next free name, given as $recovery).
way() {
    begin "$1"
    local pid
    pid=$(editor_pid)
    case "$2" in
    kill-pane) tm kill-server ;;
    HUP | TERM | ABRT) kill -s "$2" "$pid" ;;
    ctrl-c) tm send-keys C-c ;;
    esac
    gone "$pid"
    [ -s "$recovery" ] || fail "$2: no $recovery: $(ls)"
    [ "$(stat -c %a "$recovery")" = 640 ] || fail "$2: $recovery has mode $(stat -c %a "$recovery"), not the mission's"
    cmp -s Mine.msn Mine.before || fail "$2: the mission file changed"
    grep -qF "msnedit: unsaved changes written to $scratch/$recovery" stderr.txt ||
        fail "$2: stderr: $(cat stderr.txt)"
    if [ "$3" != "-" ]; then
        wait_status
        [ "$(cat status)" = "$3" ] || fail "$2: exit status $(cat status)"
    fi
    tm kill-server 2>/dev/null || true
}

# The pane killed: tmux hangs up the pty and sends SIGHUP (the status is lost
# with the pane's shell).
recovery=Mine.save.msn way "" kill-pane -
# The same under nohup: the editor sees the terminal close.
recovery=Mine.save.1.msn way "trap '' HUP" kill-pane 129
recovery=Mine.save.2.msn way "" HUP 129
recovery=Mine.save.3.msn way "" TERM 143
recovery=Mine.save.4.msn way "" ctrl-c 130
grep -q 'Mine.save.3.msn holds unsaved changes of an earlier run' stderr.txt ||
    fail "the earlier recovery files are not named: $(cat stderr.txt)"
# An abort (a library's failed assertion) writes what was made ready after
# the last pass, and the signal takes its course.
recovery=Mine.save.5.msn way "" ABRT 134

# The recovery file opens as a mission and shows the same lists.
tr -d '\r' < Mine.save.msn | grep -qx 'cave.rdl,2' || fail "recovered: $(cat Mine.save.msn)"
new_server
tm -f /dev/null new-session -d -x 80 -y 25 "bash $scratch/run.sh mine.save"
tm set -g status off
wait_for "MINE.SAVE"
wait_row 7 "1   cave         2"
[ "$(screen | sed -n '7,10p' | cut -c35-80)" = "$panes" ] || fail "the recovered lists differ: $(screen)"
tm send-keys q
tm kill-server

# Without changes nothing is written.
rm -f Mine.save*.msn
begin "" unchanged
pid=$(editor_pid)
kill -TERM "$pid"
gone "$pid"
wait_status
[ "$(cat status)" = 143 ] || fail "unchanged, SIGTERM: exit status $(cat status)"
ls | grep -qi 'save' && fail "unchanged: $(ls)"
[ ! -s stderr.txt ] || fail "unchanged: stderr: $(cat stderr.txt)"
tm kill-server
echo "ok"
