# Every way out gives the terminal back as it was: Q, the failure report,
# SIGTERM, SIGHUP, SIGINT (also as Ctrl+C), each with its exit status, and
# a crash.
source "$(dirname "$0")/lib.sh"

for way in q sigterm sighup sigint ctrl-c failure crash; do
    rm -f stty.before stty.after status
    start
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
        # Saving where no directory is: the report, a key, then status 1.
        tm send-keys F3
        tm send-keys -l "no/such/dir/x"
        tm send-keys Enter
        wait_for "Hit any key to return to system"
        screen | grep -qF "Path not found" || fail "the failure's message"
        tm send-keys x
        expected=1
        ;;
    esac
    wait_exit
    if [ $expected = crashed ]; then
        [ "$status" != 0 ] || fail "a crash ended with status 0"
    else
        [ "$status" = "$expected" ] || fail "$way: exit status $status, not $expected"
    fi
    expect_restored
    if [ $way = failure ]; then
        wait_for "msnedit: Path not found"  # on stderr, once the terminal is back
    fi
    tm kill-server
done
echo "ok"
