# A save among other programs: F2 over a file that another program changed
# since it was saved reports "File changed on disk since it was loaded" and
# keeps that file; a key, and editing goes on; F2 again saves over it. Then a
# save in place killed at the file's sync leaves a copy of the previous
# content, and the next run on that mission names it on standard error when
# it ends. Needs strace.
source "$(dirname "$0")/lib.sh"
command -v strace >/dev/null || { echo "SKIP: strace is not installed"; exit 0; }

start_with_a_mission
tm send-keys F3
tm send-keys -l demo
tm send-keys Enter
wait_row 2 "File:  demo"
theirs=$'name = Theirs\r\ntype = normal\r\nnum_levels = 0\r\n'
printf '%s' "$theirs" > demo.msn

tm send-keys F2
wait_row 1 "File changed on disk since it was loaded"
wait_row 2 "Hit any key to continue"
cmp -s demo.msn <(printf '%s' "$theirs") || fail "the changed file was overwritten: $(cat -A demo.msn)"
tm send-keys x
wait_row 5 "Levels"
row 7 | grep -qF "1   Castle       ║║ 1   cave         2" || fail "row 7 after the report: $(row 7)"
tm send-keys F2
wait_file Castle.rdl demo.msn "the second F2 did not save over the changed file"
tm send-keys q
wait_exit
[ "$status" = 0 ] || fail "status $status after Q"

# A second link: the save goes in place. Killed at its third sync (the
# copy's, the copy's folder's, the file's).
ln demo.msn second.msn
cp demo.msn before.msn
cat > killed.sh <<SCRIPT
ulimit -c 0
env TERM=tmux-256color strace -f -qq -o /dev/null -e trace=fsync -e inject=fsync:signal=KILL:when=3 "$bin" "\$@"
echo \$? > status
exec sleep 600
SCRIPT
rm -f status
tm respawn-pane -k "bash $scratch/killed.sh demo"
wait_for "Levels"
tm send-keys F2
deadline=$((SECONDS + 10))
until [ -s status ]; do
    [ $SECONDS -lt $deadline ] || fail "the save was not killed"
    sleep 0.02
done
[ "$(cat status)" = 137 ] || fail "status $(cat status) after the kill"
copies=(.msnedit-*.old)
[ ${#copies[@]} = 1 ] && [ -f "${copies[0]}" ] || fail "no copy of the previous content: $(ls -A)"
cmp -s "${copies[0]}" before.msn || fail "the copy differs from the previous content"

rm -f status stty.after
tm respawn-pane -k "bash $scratch/run.sh demo"
wait_for "Levels"
tm send-keys q
wait_exit
[ "$status" = 0 ] || fail "status $status after Q"
expect_restored
note="msnedit: the previous content of demo.msn is in $scratch/${copies[0]}"
tm capture-pane -p -J | grep -qxF -- "$note" || fail "standard error did not name the copy ($note)"
[ -f "${copies[0]}" ] || fail "the run removed the copy"
echo "ok"
