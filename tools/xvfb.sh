# What the scripts that run the window share (the tests, the benchmarks, the
# screenshot; sourced by them): a virtual X server, a window manager on it,
# the program, its window and picture, and wine. Every wait here waits for
# what it names, with a bound, and fails naming what did not come: a loaded
# machine of two cores is slow, never a reason to lose a key.
#
#   fail MESSAGE              ends the script: "FAIL (script:line): MESSAGE"
#   poll SECONDS COMMAND...   runs COMMAND until it succeeds; status 1 after
#                             SECONDS
#   wait_until SECONDS WHAT COMMAND...
#                             the same, failing with "WHAT did not come"
#   test_scratch              a scratch directory ($scratch, the current
#                             one), and a cleanup at the end that ends the
#                             program, the window manager, wine's server and
#                             the X server, runs $cleanup_also and removes it
#   xvfb_start DIR [SCREEN]   Xvfb (-noreset: an X server that resets when its
#                             last client leaves refuses the next connection
#                             while it does) on a display of its own; exports
#                             DISPLAY, sets xvfb_pid; its files go to DIR
#   xvfb_stop                 ends it (and the window manager)
#   wm_start [CONFIG]         openbox on it (with CONFIG, else none), until it
#                             manages windows
#   wine_setup BUILD_DIR      wine_run (tools/wine-run with the build's
#                             prefix) and its server, started anew on this
#                             display (wine's desktop keeps the display it was
#                             started on)
#   editor_start PATTERN COMMAND...
#                             COMMAND in the background (stderr to
#                             $scratch/stderr), until a window of it whose
#                             title matches shows, has drawn its first frame
#                             and has the input focus; sets editor_pid, window
#   editor_finish STATUS      the program ends, with this exit status
#   editor_ended              it has ended by now
#   window_find PID PATTERN   sets window to the first shown window whose
#                             title matches: of the process PID, or of any
#                             when PID is ""; fails when PID has ended
#   window_focus              gives $window the input focus and waits for it
#   window_drawn              waits for the first frame: more than one colour
#   window_title              its title; window_title_is TEXT waits for one
#   window_marked             waits for the title's "*" (unsaved changes);
#                             window_unmarked for its end (saved)
#   window_gone PATTERN       waits until no window's title matches
#   window_geometry           WIDTHxHEIGHT; window_geometry_is SIZE waits
#   window_shot FILE          the window's picture as the X server has it
#   window_matches PICTURE    waits until the window shows PICTURE exactly
#   window_differs PICTURE    waits until it shows something else
#   window_settled FILE       waits until two shots in a row agree; FILE
#                             gets the picture
#   changes ACTION...         runs ACTION (a command: xdotool key F3) and
#                             waits until the picture changes
#   two_levels_saved MISSION  in a window on the start screen with the levels
#                             alpha and beta: Tab to the mission, Enter places
#                             alpha in slot 1; a click on beta in the
#                             catalogue (row 8), one on mission slot 2, which
#                             places it; F2 saves MISSION (the Linux and the
#                             Windows build alike)
#   file_has LINE FILE        waits until FILE has the line (CR LF or LF)
#   xvfb_window PID PATTERN   prints the id (window_find without failing)
#   xvfb_wait PID             waits for the program PID to end, sets
#                             xvfb_status; status 1 when it has not ended
xvfb_tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
xvfb_pid=""
wm_pid=""
editor_pid=""
window=""
wine_run=()
cleanup_also=""
# The bounds, in seconds: a window under wine on a loaded machine of two cores
# takes several.
window_bound=${MSNEDIT_WINDOW_BOUND:-30}
change_bound=${MSNEDIT_CHANGE_BOUND:-15}

fail() {
    # The line of the script that failed, not of this file.
    local i=0
    while [ "${BASH_SOURCE[i + 1]:-}" = "${BASH_SOURCE[0]}" ]; do i=$((i + 1)); done
    echo "FAIL (${BASH_SOURCE[i + 1]##*/}:${BASH_LINENO[i]}): $*" >&2
    exit 1
}

poll() {
    local bound=$1 deadline
    shift
    deadline=$((${EPOCHREALTIME/[.,]/} + bound * 1000000))
    until "$@"; do
        [ "${EPOCHREALTIME/[.,]/}" -lt "$deadline" ] || return 1
        sleep 0.03
    done
}

wait_until() {
    local bound=$1 what=$2
    shift 2
    poll "$bound" "$@" || fail "$what did not come within $bound s"
}

test_scratch() {
    scratch=$(mktemp -d)
    cd "$scratch" || exit 1
    trap test_cleanup EXIT
}

test_cleanup() {
    set +e
    [ -n "$editor_pid" ] && kill -KILL "$editor_pid" 2>/dev/null
    [ -n "$cleanup_also" ] && eval "$cleanup_also"
    [ ${#wine_run[@]} -gt 0 ] && "${wine_run[@]}" --stop
    xvfb_stop
    cd /
    rm -rf "$scratch"
}

xvfb_start() {
    local dir=$1 screen=${2:-1600x900x24}
    rm -f "$dir/xvfb.display"
    Xvfb -displayfd 3 -noreset -screen 0 "$screen" -nolisten tcp 3>"$dir/xvfb.display" >/dev/null 2>"$dir/xvfb.log" &
    xvfb_pid=$!
    if ! poll "$window_bound" xvfb_ready "$dir" || [ ! -s "$dir/xvfb.display" ]; then
        echo "Xvfb did not start: $(cat "$dir/xvfb.log")" >&2
        return 1
    fi
    export DISPLAY=":$(cat "$dir/xvfb.display")"
}
xvfb_ready() { [ -s "$1/xvfb.display" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; }

xvfb_stop() {
    if [ -n "$wm_pid" ]; then
        kill "$wm_pid" 2>/dev/null || true
        wait "$wm_pid" 2>/dev/null || true
        wm_pid=""
    fi
    [ -n "$xvfb_pid" ] || return 0
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
}

wm_start() {
    openbox --config-file "${1:-/dev/null}" >"$scratch/openbox.log" 2>&1 &
    wm_pid=$!
    poll "$window_bound" wm_ready || fail "openbox did not start: $(cat "$scratch/openbox.log")"
}
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

wine_setup() {
    wine_run=("$xvfb_tools/wine-run" --prefix "$1/wine")
    "${wine_run[@]}" --stop
    "${wine_run[@]}" --start
}

editor_start() {
    local pattern=$1
    shift
    rm -f "$scratch/stderr"
    "$@" 2>"$scratch/stderr" &
    editor_pid=$!
    window_find "$editor_pid" "$pattern"
    # The focus after the first frame: a program (wine above all) may still
    # move it while it starts.
    window_drawn
    window_focus
}

editor_ended() { ! kill -0 "$editor_pid" 2>/dev/null; }

editor_finish() {
    xvfb_wait "$editor_pid" || fail "the program did not end within $window_bound s"
    editor_pid=""
    [ "$xvfb_status" = "$1" ] || fail "exit status $xvfb_status, expected $1; stderr: $(cat "$scratch/stderr" 2>/dev/null)"
}

xvfb_window() {
    local pid=$1 pattern=$2 deadline id
    deadline=$((${EPOCHREALTIME/[.,]/} + window_bound * 1000000))
    while :; do
        # Its own window: one of a program that is closing may bear the same
        # name. A shown one: a window not yet shown may still be made anew.
        id=$(xdotool search --all --onlyvisible ${pid:+--pid "$pid"} --name "$pattern" 2>/dev/null | head -1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        [ -z "$pid" ] || kill -0 "$pid" 2>/dev/null || return 1
        [ "${EPOCHREALTIME/[.,]/}" -lt "$deadline" ] || return 1
        sleep 0.03
    done
}

window_find() {
    window=$(xvfb_window "$1" "$2") ||
        fail "no window titled '$2'$([ -n "$1" ] && ! kill -0 "$1" 2>/dev/null && echo ': the program ended')" \
            "$([ -s "$scratch/stderr" ] && echo "; stderr: $(cat "$scratch/stderr")")"
}

# The input focus, where xdotool key sends its keys (XTEST): asked for again
# while it has not come, since a window manager or wine may give it away
# while the window is being shown.
window_focus() {
    local deadline=$((${EPOCHREALTIME/[.,]/} + window_bound * 1000000))
    while :; do
        if [ -n "$wm_pid" ]; then
            xdotool windowactivate "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null
        else
            xdotool windowfocus "$window" 2>/dev/null
        fi
        poll 1 window_focused && return 0
        [ "${EPOCHREALTIME/[.,]/}" -lt "$deadline" ] ||
            fail "the input focus did not come to the window within $window_bound s (it is on $(xdotool getwindowfocus 2>&1))"
    done
}
window_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ]; }

window_shot() { xwd -id "$window" -silent 2>/dev/null | convert xwd:- "$1" 2>/dev/null; }

window_drawn() { wait_until "$window_bound" "the window's first frame" window_has_colours; }
window_has_colours() {
    window_shot "$scratch/first.png" && [ "$(identify -format %k "$scratch/first.png" 2>/dev/null)" -gt 1 ] 2>/dev/null
}

window_title() { xdotool getwindowname "$window" 2>/dev/null; }
window_title_is() {
    poll "$change_bound" window_title_equals "$1" || fail "the title '$1' did not come (it is '$(window_title)')"
}
window_title_equals() { [ "$(window_title)" = "$1" ]; }

window_marked() {
    poll "$change_bound" window_title_marked || fail "the title's '*' did not come (it is '$(window_title)')"
}
window_unmarked() {
    poll "$change_bound" window_title_unmarked || fail "the title kept its '*' (it is '$(window_title)')"
}
window_title_marked() { [[ "$(window_title)" == "*"* ]]; }
window_title_unmarked() { [[ "$(window_title)" != "*"* ]]; }

window_gone() { wait_until "$window_bound" "the end of the window '$1'" window_none "$1"; }
window_none() { ! xdotool search --name "$1" >/dev/null 2>&1; }

window_geometry() { xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }'; }
window_geometry_is() {
    poll "$change_bound" window_geometry_equals "$1" || fail "the window is $(window_geometry), not $1"
}
window_geometry_equals() { [ "$(window_geometry)" = "$1" ]; }

# The number of pixels where the window differs from PICTURE.
window_difference() {
    window_shot "$scratch/shot.png" || echo "no picture"
    compare -metric AE "$scratch/shot.png" "$1" null: 2>&1
}
window_same() { [ "$(window_difference "$1")" = 0 ]; }
window_other() { local d; d=$(window_difference "$1"); [ -n "$d" ] && [ "$d" != 0 ] && [ "$d" != "no picture" ]; }
window_matches() {
    poll "$change_bound" window_same "$1" ||
        fail "the window differs from $1 in $(window_difference "$1") pixels"
}
window_differs() { wait_until "$change_bound" "a change of the window's picture from $1" window_other "$1"; }

window_settled() {
    window_shot "$1"
    wait_until "$change_bound" "a settled picture" window_same_again "$1"
}
window_same_again() { window_same "$1" || { cp "$scratch/shot.png" "$1" && return 1; }; }

changes() {
    window_settled "$scratch/before-change.png"
    "$@"
    poll "$change_bound" window_other "$scratch/before-change.png" ||
        fail "'$*' did not change the window's picture"
}

two_levels_saved() {
    xdotool key Tab Return
    window_marked
    changes xdotool mousemove --window "$window" 72 202 click 1
    changes xdotool mousemove --window "$window" 632 202 click 1
    xdotool key F2
    file_has beta.rdl "$1"
    window_unmarked
}

file_has() {
    poll "$change_bound" file_has_now "$1" "$2" ||
        fail "$2 did not get the line '$1': $([ -e "$2" ] && od -c "$2" | head -20 || echo "no such file")"
}
file_has_now() { [ -e "$2" ] && tr -d '\r' <"$2" | grep -qxF -- "$1"; }

xvfb_wait() {
    local pid=$1
    poll "$window_bound" xvfb_ended "$pid" || return 1
    xvfb_status=0
    wait "$pid" || xvfb_status=$?
}
xvfb_ended() { ! kill -0 "$1" 2>/dev/null; }
