# Under a memory limit (ulimit -v), a mission whose line is larger than the
# memory left: at start-up the report "Out of memory" and status 1, with the
# message on stderr once the terminal is back; while editing (F1) the report,
# a key, and editing goes on. A line that fits once, not twice, is read.
source "$(dirname "$0")/lib.sh"

if grep -qa __asan_init "$bin"; then
    echo "skipped: AddressSanitizer reserves more address space than a limit leaves"
    exit 0
fi

limit_kb=100000
mb() { head -c $(($1 * 1048576)) /dev/zero | tr '\0' x; }
{ printf 'name = Big\r\nnum_levels = 1\r\n'; mb 150; printf '.rdl\r\n'; } > big.msn
{ printf 'name = Fits\r\nnum_levels = 1\r\n'; mb 60; printf '.rdl\r\n'; } > fits.msn
sed -i "s/^ulimit -c 0\$/ulimit -c 0; ulimit -v $limit_kb/" run.sh
grep -q "ulimit -v $limit_kb" run.sh || fail "run.sh takes no limit"

# At start-up.
new_server
tm -f /dev/null new-session -d -x 80 -y 25 "bash $scratch/run.sh big"
tm set -g status off
wait_row 1 "Out of memory" 20
wait_row 2 "Hit any key to return to system"
tm send-keys x
wait_exit
[ "$status" = 1 ] || fail "status $status after the report at start-up"
expect_restored
wait_for "msnedit: Out of memory"
tm kill-server

# While editing.
rm -f stty.before stty.after status
start
tm send-keys F1
tm send-keys -l big
tm send-keys Enter
wait_row 1 "Out of memory" 20
wait_row 2 "Hit any key to continue"
tm send-keys x
wait_row 5 "Levels"
row 2 | grep -qF "File:  big" || fail "the file box after the failure: $(row 2)"
tm send-keys F1
tm send-keys -l fits
tm send-keys Enter
wait_row 2 "Fits" 20
row 7 | grep -qF "1   xxxxxxxxxxxx" || fail "the long level after loading: $(row 7)"
tm send-keys q
wait_exit
[ "$status" = 0 ] || fail "status $status after Q"
expect_restored
echo "ok"
