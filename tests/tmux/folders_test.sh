# A mission in a folder whose name has letters outside code page 437, named
# by its full path from elsewhere (Cyrillic, Greek, Japanese): the editor
# opens it and works in its folder, whose levels it lists (☺.rdl as ☺, the
# glyph of byte 1, never a control code), F2 saves there; after a hang-up
# its recovery file is there, under the name as the system spells it, and
# the message shows the path as the title would (? for what the code page
# lacks). The next run names it.
source "$(dirname "$0")/lib.sh"

cat > keep.sh <<SCRIPT
ulimit -c 0
env LC_ALL=C.UTF-8 TERM=tmux-256color "$bin" "\$@" 2>"$scratch/stderr.txt"
echo \$? > "$scratch/status"
exec sleep 600
SCRIPT

mkdir elsewhere
for folder in Миссии Αποστολές ミッション; do
    case $folder in
    Миссии) shown="??????" ;;
    Αποστολές) shown="?π?στ????" ;;
    *) shown="?????" ;;
    esac
    place="$scratch/$folder"
    mkdir "$place"
    touch "$place/alpha.rdl" "$place/☺.rdl"
    printf 'name = Far\r\ntype = normal\r\nnum_levels = 0\r\n' > "$place/café.msn"

    new_server
    cd "$scratch/elsewhere"
    rm -f "$scratch/status" "$scratch/stderr.txt"
    tm -f /dev/null new-session -d -x 80 -y 25 "bash $scratch/keep.sh $(printf %q "$place/café.msn")"
    tm set -g status off
    wait_for "Levels"
    wait_row 2 "File:  CAFé "
    row 2 | grep -qF "Far" || fail "$folder: not loaded: $(row 2)"
    wait_row 7 "1   ☺ "
    wait_row 8 "2   alpha "
    # The presenter sent the glyph, and no control byte, for byte 1.
    tm capture-pane -p -e | grep -q $'\x01' && fail "$folder: a control byte on the screen"
    tm send-keys Tab Enter F2
    wait_file $'^\x01.rdl' "$place/café.msn" "$folder: F2 did not save into the folder"
    tm send-keys t
    wait_row 2 "Type:  anarchy"
    kill -s HUP "$(editor_pid)"
    deadline=$((SECONDS + 10))
    while [ ! -s "$scratch/status" ]; do
        [ $SECONDS -lt $deadline ] || fail "$folder: the editor did not end"
        sleep 0.02
    done
    [ "$(cat "$scratch/status")" = 129 ] || fail "$folder: status $(cat "$scratch/status")"
    grep -q "^type = anarchy" "$place/café.save.msn" 2>/dev/null || fail "$folder: no recovery file: $(ls "$place")"
    grep -qxF "msnedit: unsaved changes written to $scratch/$shown/café.save.msn" "$scratch/stderr.txt" ||
        fail "$folder: stderr: $(cat "$scratch/stderr.txt")"
    [ -z "$(ls)" ] || fail "$folder: files where it was started: $(ls)"
    tm kill-server

    # The next run from the folder itself names the recovery file.
    new_server
    cd "$place"
    rm -f "$scratch/status" "$scratch/stderr.txt"
    tm -f /dev/null new-session -d -x 80 -y 25 "bash $scratch/keep.sh café"
    tm set -g status off
    wait_for "Levels"
    tm send-keys q
    deadline=$((SECONDS + 10))
    while [ ! -s "$scratch/status" ]; do
        [ $SECONDS -lt $deadline ] || fail "$folder: the second run did not end"
        sleep 0.02
    done
    grep -qxF "msnedit: café.save.msn holds unsaved changes of an earlier run; delete it once you have what it holds" "$scratch/stderr.txt" ||
        fail "$folder: the recovery file is not named: $(cat "$scratch/stderr.txt")"
    tm kill-server
done
echo "ok"
