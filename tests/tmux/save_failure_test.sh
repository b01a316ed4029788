# A failed save returns to the editor with everything in memory: F3 to a
# directory that does not exist shows the failure and "Hit any key to
# continue"; after a key the screen is the editor's again, and F3 to a good
# name saves every level placed before the failure. Q then ends with 0.
source "$(dirname "$0")/lib.sh"

start_with_a_mission

tm send-keys F3
tm send-keys -l nodir/demo
tm send-keys Enter
wait_row 1 "Path not found"
wait_row 2 "Hit any key to continue"
tm send-keys x
wait_row 5 "Levels"
row 2 | grep -qF "File:  None" || fail "the file box after the failure: $(row 2)"
row 7 | grep -qF "1   Castle       ║║ 1   cave         2" || fail "row 7 after the failure: $(row 7)"
row 8 | grep -qF "2   cave" || fail "row 8 after the failure: $(row 8)"
[ ! -e nodir ] || fail "the failed save made nodir"

tm send-keys F3
tm send-keys -l demo
tm send-keys Enter
wait_row 2 "File:  demo"
tm send-keys q
wait_exit
[ "$status" = 0 ] || fail "status $status after Q"
expect_restored
expected=$'name = Welcome to Vornacle by Pelmora v1.1.\r\ntype = Normal\r\nnum_levels = 2\r\nCastle.rdl\r\ncave.rdl\r\nnum_secrets = 1\r\ncave.rdl,2\r\n'
head -c ${#expected} demo.msn | cmp -s - <(printf '%s' "$expected") || fail "demo.msn holds: $(cat -A demo.msn)"
ls -A | grep -q '\.tmp$' && fail "a temporary file was left behind"
echo "ok"
