# One name on disk and in the editor, under UTF-8 and under C: the catalogue
# shows a level file's name, F3 héllo and the command line's héllo (upper-
# cased to HéLLO) reach the same file héllo.msn. Under C the bytes are the
# name as they are, shown as the plain terminal shows them (├ in line
# drawing, ⌐ as -).
source "$(dirname "$0")/lib.sh"

for locale in C.UTF-8 C; do
    rm -f ./*.msn ./*.rdl
    if [ $locale = C ]; then ete="t-tt-" hello="ht-llo" held="Ht-LLO"; else ete="été" hello="héllo" held="HéLLO"; fi
    touch été.rdl
    new_server
    rm -f status stty.after
    tm -f /dev/null new-session -d -x 80 -y 25 "LC_ALL=$locale bash $scratch/run.sh"
    tm set -g status off
    wait_for "Levels"
    wait_row 7 "1   $ete "
    tm send-keys n
    tm send-keys -l "Typed"
    tm send-keys Enter F3
    tm send-keys -l "héllo"
    tm send-keys Enter
    wait_row 2 "File:  $hello"
    [ "$(ls -- *.msn)" = héllo.msn ] || fail "$locale: F3 wrote $(ls -- *.msn | od -c)"
    tm send-keys q
    wait_exit

    rm -f status stty.after
    tm respawn-pane -k "LC_ALL=$locale bash $scratch/run.sh héllo"
    wait_row 2 "File:  $held"
    row 2 | grep -qF "Typed" || fail "$locale: the command line's héllo did not load héllo.msn: $(row 2)"
    tm send-keys n
    tm send-keys -l "Again"
    tm send-keys Enter F2
    wait_file "name = Again" héllo.msn "$locale: F2 did not save into héllo.msn"
    [ "$(ls -- *.msn)" = héllo.msn ] || fail "$locale: F2 wrote $(ls -- *.msn | od -c)"
    tm send-keys q
    wait_exit
    [ "$status" = 0 ] || fail "$locale: status $status"
    expect_restored
    tm kill-server
done

# A name that the code page lacks is refused at start-up.
rm -f ./*.msn
new_server
rm -f status stty.after
tm -f /dev/null new-session -d -x 80 -y 25 "bash $scratch/run.sh 日本"
tm set -g status off
wait_for "Bad file name"
tm send-keys x
wait_exit
[ "$status" = 1 ] || fail "status $status for a name without a code page form"
ls -- *.msn 2>/dev/null && fail "a file was written"
echo "ok"
