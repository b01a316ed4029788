# What the terminal sends on its own is never typed: a clipboard reply
# (OSC 52) whose Q would quit, the other control strings, sequences too long
# to be keys; and a key's sequence split over two reads is still one key.
source "$(dirname "$0")/lib.sh"

hex() { printf '%s' "$1" | od -An -tx1; }

printf 'name = Demo\r\nnum_levels = 0\r\n' > demo.msn
start demo
clipboard=$'\e]52;c;QkA=\e\\'
title=$'\e]0;Quit\a'
dcs=$'\eP1$r0;Qm\e\\'
apc=$'\e_Gi=1;Q\e\\'
csi=$'\e['$(printf '1;%.0s' {1..100})'5m'
sgr=$'\e[<0;'$(printf '9%.0s' {1..70})';10M'
for bytes in "$clipboard" "$title" "$dcs" "$apc" "$csi" "$sgr"; do
    tm send-keys -H $(hex "$bytes")
done
tm send-keys t
wait_row 2 "Type:  anarchy"
tm send-keys -H $(hex "$clipboard")
tm send-keys t
wait_row 2 "Type:  normal"
[ ! -s status ] || fail "the editor ended (status $(cat status))"

# F2 (Esc O Q) with its last byte a while after the rest, as over a slow
# link: the mission is saved, not quit.
tm send-keys -H 1b 4f
sleep 0.1
tm send-keys -H 51
wait_file "type = normal" demo.msn "F2 did not save"
[ ! -s status ] || fail "the editor ended (status $(cat status))"
tm send-keys q
wait_exit
[ "$status" = 0 ] || fail "exit status $status"
expect_restored
echo "ok"
