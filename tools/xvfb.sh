# The virtual X server of the scripts that run the window (the tests, the
# benchmark, the screenshot), sourced by them. It runs with -noreset: an X
# server that resets when its last client leaves refuses the next
# connection while it does.
#   xvfb_start DIR [SCREEN]   starts Xvfb on a display number of its own,
#                             exports DISPLAY and sets xvfb_pid; its files
#                             go to DIR
#   xvfb_stop                 ends it
#   xvfb_window PID PATTERN   prints the id of the first window of PID whose name
#                             matches, once it shows; fails as soon as the
#                             program PID has ended, or after 10 s
#   xvfb_wait PID             waits up to 10 s for the program PID (a child
#                             of the caller) to end and sets xvfb_status to
#                             its exit status; fails when it has not ended
xvfb_pid=""

xvfb_start() {
    local dir=$1 screen=${2:-1600x900x24}
    rm -f "$dir/xvfb.display"
    Xvfb -displayfd 3 -noreset -screen 0 "$screen" -nolisten tcp 3>"$dir/xvfb.display" 2>"$dir/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 200); do
        [ -s "$dir/xvfb.display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done
    if [ ! -s "$dir/xvfb.display" ]; then
        echo "Xvfb did not start: $(cat "$dir/xvfb.log")" >&2
        return 1
    fi
    export DISPLAY=":$(cat "$dir/xvfb.display")"
}

xvfb_stop() {
    [ -n "$xvfb_pid" ] || return 0
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
}

xvfb_window() {
    local pid=$1 pattern=$2 id
    for _ in $(seq 200); do
        # Its own window: one of a program that is closing may bear the same
        # name. A shown one: a window not yet shown may still be made anew.
        id=$(xdotool search --all --onlyvisible --pid "$pid" --name "$pattern" 2>/dev/null | head -1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}

xvfb_wait() {
    local pid=$1
    for _ in $(seq 200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    ! kill -0 "$pid" 2>/dev/null || return 1
    xvfb_status=0
    wait "$pid" || xvfb_status=$?
}
