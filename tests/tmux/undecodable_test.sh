# Bytes that cannot be decoded (invalid UTF-8, sent one by one as a held key
# repeats, or all at once as a paste) are dropped, however many: only the
# terminal's own end is a hang-up.
source "$(dirname "$0")/lib.sh"

start
for ((i = 0; i < 300; i++)); do
    tm send-keys -H ff
    sleep 0.005
done
tm send-keys t
wait_row 2 "Type:  anarchy"
tm send-keys -H $(for ((i = 0; i < 300; i++)); do printf 'c3 '; done)
tm send-keys t
wait_row 2 "Type:  normal"
tm send-keys q
wait_exit
[ "$status" = 0 ] || fail "exit status $status"
expect_restored
echo "ok"
