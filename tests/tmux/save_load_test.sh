# A mission made with the keys, saved with F3 and F2, read back at the next
# start by the name as typed on the command line.
source "$(dirname "$0")/lib.sh"

start_with_a_mission
tm send-keys n
tm send-keys -l "Deep Caves"
tm send-keys Enter t F3
wait_row 2 "Deep Caves"
tm send-keys -l demo
tm send-keys Enter
wait_row 2 "File:  demo"
[ -f demo.msn ] || fail "F3 wrote no demo.msn"

# One more level, saved over the same file with F2.
tm send-keys BTab BTab Down Tab Down Down Enter F2
wait_file Level01 demo.msn "F2 did not write Level01 into demo.msn"
tm send-keys q
wait_exit
[ "$status" = 0 ] || fail "status $status after Q"
expected=$'name = Deep Caves\r\ntype = anarchy\r\nnum_levels = 3\r\nCastle.rdl\r\ncave.rdl\r\nLevel01.rdl\r\nnum_secrets = 1\r\ncave.rdl,2\r\n'
head -c ${#expected} demo.msn | cmp -s - <(printf '%s' "$expected") || fail "demo.msn holds: $(cat -A demo.msn)"
ls -A | grep -q '\.tmp$' && fail "a temporary file was left behind"

rm -f status stty.after
tm respawn-pane -k "bash $scratch/run.sh demo"
wait_row 2 "Deep Caves"
row 2 | grep -qF "File:  DEMO" || fail "the file box after loading: $(row 2)"
row 2 | grep -qF "Type:  anarchy" || fail "the type after loading: $(row 2)"
row 7 | grep -qF "1   Castle       ║║ 1   cave         2" || fail "row 7 after loading: $(row 7)"
row 8 | grep -qF "2   cave" || fail "row 8 after loading: $(row 8)"
row 9 | grep -qF "3   Level01" || fail "row 9 after loading: $(row 9)"
row 15 | grep -qF "Levels: 3" || fail "the level count after loading: $(row 15)"
row 16 | grep -qF "SLevels: 1" || fail "the secret count after loading: $(row 16)"
echo "PASS"
