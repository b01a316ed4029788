# An end signal that comes after the editor's last look at its signals but
# before the open or the read it guards begins: that call still ends, once,
# with no second signal. The moment, a few instructions long, is widened to
# 1.5 seconds by a preloaded delay (MSNEDIT_DELAY_SHIM); the signal comes
# within it, and the call then blocks for good unless the signal is sent on.
source "$(dirname "$0")/lib.sh"

shim=${MSNEDIT_DELAY_SHIM:?the delay shim is built beside the tests}
# The open waits for a writer of a named pipe that none opens; the read, of
# a mission file, blocks as a slow device's does (the shim makes it so).
mkfifo O.msn
printf 'name = Slow\r\ntype = normal\r\nnum_levels = 0\r\n' > R.msn
for call in open read; do
    rm -f stty.before stty.after status gap
    if [ $call = open ]; then name=O; else name=R; fi
    new_server
    tm -f /dev/null new-session -d -x 80 -y 25 \
        "env LD_PRELOAD=$shim MSNEDIT_DELAY_CALL=$call MSNEDIT_DELAY_PATH=$scratch/$name.msn \
MSNEDIT_DELAY_MARK=$scratch/gap ASAN_OPTIONS=\${ASAN_OPTIONS:+\$ASAN_OPTIONS:}verify_asan_link_order=0 \
bash $scratch/run.sh $name"
    tm set -g status off
    pid=$(editor_pid)
    deadline=$((SECONDS + 10))
    until [ -e gap ]; do
        [ $SECONDS -lt $deadline ] || fail "$call: the delayed call never began"
        sleep 0.02
    done
    kill -TERM "$pid"
    wait_exit
    [ "$status" = 143 ] || fail "$call: SIGTERM in the moment before it: exit status $status"
    expect_restored
    tm kill-server
done
echo "ok"
