# Terminals without an alternate screen (the Linux console, vt100, ansi):
# every way out clears the editor's screen and leaves the cursor at the top
# left, in a terminal larger than the screen too.
source "$(dirname "$0")/lib.sh"

for term in linux vt100 ansi; do
    for way in q sigterm sigusr1 failure crash; do
        rm -f stty.before stty.after status
        new_server
        # Under TERM=linux ncurses asks libgpm for the console's mouse, which
        # leaks a few bytes when no gpm runs: not this program's to find.
        leaks=
        [ $term = linux ] && leaks="ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
        # The failure: a mission that cannot be read at start-up (EIO).
        mission=
        [ $way = failure ] && ln -sf /proc/self/mem broken.msn && mission=broken
        tm -f /dev/null new-session -d -x 100 -y 32 "$leaks MSNEDIT_TERM=$term bash $scratch/run.sh $mission"
        tm set -g status off
        [ $way = failure ] || wait_for "Levels"
        case $way in
        q) tm send-keys q ;;
        sigterm) kill -TERM "$(editor_pid)" ;;
        sigusr1) kill -USR1 "$(editor_pid)" ;;
        crash) kill -SEGV "$(editor_pid)" ;;
        failure)
            wait_for "Hit any key to return to system"
            tm send-keys x
            ;;
        esac
        wait_exit
        expect_restored
        # What a crash leaves may have a shell's or a sanitizer's report
        # after it; the editor's screen is gone in every case.
        screen | grep -qE "[║═]|Levels" && fail "$term, $way: the editor's screen stayed"
        if [ $way = failure ]; then
            wait_for "msnedit: Input/output error"
            [ "$(row 1)" = "msnedit: Input/output error" ] || fail "$term: the message is not at the top: $(row 1)"
        elif [ $way != crash ]; then
            [ -z "$(screen | tr -d ' \n')" ] || fail "$term, $way: the screen is not blank"
            [ "$(tm display -p '#{cursor_x},#{cursor_y}')" = 0,0 ] ||
                fail "$term, $way: the cursor is at $(tm display -p '#{cursor_x},#{cursor_y}')"
        fi
        tm kill-server
    done
done
echo "ok"
