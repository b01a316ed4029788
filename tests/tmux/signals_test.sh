# Signals in a real terminal: every signal whose default would end the
# program gives the terminal back first and ends with 128 + N; SIGPIPE and
# SIGXFSZ are ignored, so a save past the file size limit fails as any
# failed save does; an end signal or Ctrl+C also ends a read that blocks.
source "$(dirname "$0")/lib.sh"

# start_with PREFIX [argument]: as start, the pane's command after PREFIX,
# without waiting for the screen.
start_with() {
    new_server
    rm -f stty.before stty.after status
    tm -f /dev/null new-session -d -x 80 -y 25 "$1 bash $scratch/run.sh ${2:-}"
    tm set -g status off
}

# The asynchronous ones end cleanly, the faults through the crash path; both
# give 128 + N.
for sig in QUIT USR1 USR2 ALRM VTALRM PROF XCPU PWR IO STKFLT RTMIN+1 RTMAX TRAP SYS; do
    rm -f stty.before stty.after status
    start
    kill -s "$sig" "$(editor_pid)"
    wait_exit
    [ "$status" = $((128 + $(kill -l "$sig"))) ] || fail "SIG$sig: exit status $status"
    expect_restored
    tm kill-server
done

# Ignored: the editor goes on.
rm -f stty.before stty.after status
start
kill -s PIPE "$(editor_pid)"
kill -s XFSZ "$(editor_pid)"
tm send-keys t
wait_row 2 "Type:  anarchy"
tm send-keys q
wait_exit
[ "$status" = 0 ] || fail "after SIGPIPE and SIGXFSZ: exit status $status"
expect_restored
tm kill-server

# A save past the file size limit: the failure's report, the old file as it
# was, no temporary file, no death by SIGXFSZ. Whether the editor then ends
# (status 1) or goes on editing (left with Q, status 0) is the failure
# report's business.
{
    printf 'name = Big\r\ntype = normal\r\nnum_levels = 200\r\n'
    for i in $(seq -w 1 200); do printf 'level%s.rdl\r\n' "$i"; done
} > big.msn
cp big.msn big.before
start_with "ulimit -f 2;" big
wait_for "Levels"
tm send-keys F2
wait_for "File too large"
screen | grep -qF "Hit any key to continue" || fail "a save past the size limit: not the editing report"
tm send-keys x
wait_for "Levels"
tm send-keys q
wait_exit
[ "$status" = 0 ] || fail "a save past the size limit, then Q: exit status $status"
cmp -s big.msn big.before || fail "the old file changed"
leftover=$(find . -name '.msnedit-*')
[ -z "$leftover" ] || fail "a temporary file stayed: $leftover"
expect_restored
tm kill-server

# A read that blocks: /proc/kmsg waits for the next kernel message once the
# pending ones are read. Only root may open it, and not in every container.
if (exec 3< /proc/kmsg) 2> /dev/null; then
    ln -s /proc/kmsg X.msn
    for way in sigterm ctrl-c; do
        start_with "" x
        pid=$(editor_pid)
        # Until the reading waits: the editor's thread asleep in read(2)
        # (system call 0) on the mission, and the screen not yet drawn, since
        # the mission is read before it is.
        deadline=$((SECONDS + 10))
        until [ "$(cut -d' ' -f1 "/proc/$pid/syscall" 2>/dev/null)" = 0 ] &&
            [ "$(readlink "/proc/$pid/fd/$(($(cut -d' ' -f2 "/proc/$pid/syscall")))" 2>/dev/null)" = /proc/kmsg ]; do
            [ $SECONDS -lt $deadline ] || fail "the read never came to wait: $(cat "/proc/$pid/syscall")"
            sleep 0.02
        done
        screen | grep -qF "Levels" && fail "the mission was read through"
        if [ $way = sigterm ]; then
            kill -TERM "$pid"
            expected=143
        else
            tm send-keys C-c
            expected=130
        fi
        wait_exit
        [ "$status" = $expected ] || fail "$way while a read blocks: exit status $status"
        expect_restored
        tm kill-server
    done
else
    echo "skipped: a read that blocks (/proc/kmsg cannot be opened here)"
fi
echo "ok"
