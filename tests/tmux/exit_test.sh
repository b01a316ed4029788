# Every way out gives the terminal back as it was: Q, the failure report of
# a mission that cannot be read at start-up (and a signal while it waits),
# SIGTERM, SIGHUP, SIGINT (also as Ctrl+C), each with its exit status, and
# a crash.
source "$(dirname "$0")/lib.sh"

for way in q sigterm sighup sigint ctrl-c failure failure-sigterm crash; do
    rm -f stty.before stty.after status
    if [ $way = failure ] || [ $way = failure-sigterm ]; then
        # A mission that cannot be read at start-up (reading it fails with
        # EIO): the report, a key, then status 1.
        ln -sf /proc/self/mem broken.msn
        new_server
        tm -f /dev/null new-session -d -x 80 -y 25 "bash $scratch/run.sh broken"
        tm set -g status off
    else
        start
    fi
    case $way in
    q)
        tm send-keys q
        expected=0
        ;;
    sigterm | sighup | sigint)
        signal=${way#sig}
        kill -"${signal^^}" "$(editor_pid)"
        expected=$((128 + $(kill -l "${signal^^}")))
        ;;
    ctrl-c)
        tm send-keys C-c
        expected=130
        ;;
    crash)
        kill -SEGV "$(editor_pid)"
        expected=crashed  # 139, or a sanitizer's report and its status
        ;;
    failure)
        wait_for "Hit any key to return to system"
        screen | grep -qF "Input/output error" || fail "the failure's message"
        tm send-keys x
        expected=1
        ;;
    failure-sigterm)
        # A signal while the report waits ends with its own status.
        wait_for "Hit any key to return to system"
        kill -TERM "$(editor_pid)"
        expected=143
        ;;
    esac
    wait_exit
    if [ $expected = crashed ]; then
        [ "$status" != 0 ] || fail "a crash ended with status 0"
    else
        [ "$status" = "$expected" ] || fail "$way: exit status $status, not $expected"
    fi
    expect_restored
    if [ $way = failure ] || [ $way = failure-sigterm ]; then
        wait_for "msnedit: Input/output error"  # on stderr, once the terminal is back
    fi
    tm kill-server
done
echo "ok"
