#!/usr/bin/env bash
# msnedit-window.exe under wine in Xvfb (no window manager), measured from
# the outside. Every start is a user's: wine itself, in the build's prefix,
# with tools/wine-run's settings, not through tools/wine-run.
#
# First, in ROUNDS interleaved rounds, warm (the wineserver of an earlier run
# still up), from just before the start until the picture shows on the X
# server (window_probe), beside their anchors on the same Xvfb:
#   console       a console program that does nothing, until its end:
#                 wine's start of a process; also through tools/wine-run,
#                 which the tests start programs with (its own cost)
#   Win32 window  a window of the system's own calls, painted once: wine's
#                 start of a program with a window
#   SDL window    the bare SDL program (bench/window/bare_window.cpp, the
#                 same SDL2 and toolchain), with the software renderer and
#                 with SDL's default one
#   msnedit       the editor's start screen; also through tools/wine-run
#   Linux window  build/msnedit-window and its bare SDL program, under the
#                 same X server
# with the medians, and the editor's as a multiple of the Linux window's.
# Then, for each of SDL's renderers on Windows (SDL_RENDER_DRIVER):
#   first frame   cold (no wineserver: the server and the prefix's services
#                 start first) and warm; the median of 5 each
#   keys          from a real key press (XTEST) to the frame it makes: 50 keys
#   end           from Q (sent with xdotool) to the end of the process; the
#                 median of 5
# The default is the program's own choice (no SDL_RENDER_DRIVER): the window's
# surface.
# Uses the Windows build's prefix (BUILD/wine) and the Linux build's probe.
# Not run by ctest.
# Usage: bench/wine_window_bench.sh [WINDOWS_BUILD_DIR [LINUX_BUILD_DIR [DRIVER...]]]
#        (default build-windows/, build/ and every renderer: default software
#        direct3d direct3d11 opengl; "none": the anchors only)
#        ROUNDS=8 by default (variable MSNEDIT_BENCH_ROUNDS)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build=$(realpath "${1:-$top/build-windows}")
linux_build=$(realpath "${2:-$top/build}")
rounds=${MSNEDIT_BENCH_ROUNDS:-8}
program="$build/msnedit-window.exe"
probe="$linux_build/msnedit_window_probe"
[ -f "$program" ] || { echo "no $program: build it first (cmake --preset windows)" >&2; exit 1; }
for anchor in msnedit_bare_console msnedit_bare_win32_window msnedit_bare_window; do
    [ -f "$build/$anchor.exe" ] || { echo "no $build/$anchor.exe: build it first" >&2; exit 1; }
done
[ -x "$probe" ] || { echo "no $probe: build it first" >&2; exit 1; }
[ -x "$linux_build/msnedit-window" ] || { echo "no $linux_build/msnedit-window: build it first" >&2; exit 1; }
source "$top/tools/xvfb.sh"
test_scratch
xvfb_start "$scratch" || exit 1
# The prefix set up once, before anything is timed.
wine_setup "$build"
# What tools/wine-run sets before it starts wine.
export WINEPREFIX="$build/wine" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

median() {
    sort -n | awk '{ a[NR] = $1 } END { printf "median %s ms, min %s, max %s", a[int((NR + 1) / 2)], a[1], a[NR] }'
}
median_only() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# frame MODE COMMAND...: ms until the picture shows (window_probe MODE); the
# program then ends (SIGTERM).
frame() {
    local mode=$1 t0 pid
    shift
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1 &
    pid=$!
    "$probe" "$mode" "$t0" "$pid"
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# to_end COMMAND...: ms until it has ended.
to_end() {
    local t0
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    echo "$(($(date +%s%N) - t0))" | awk '{ printf "%.1f\n", $1 / 1e6 }'
}

anchors() {
    local names=(console console_wrapped win32 sdl_software sdl_default msnedit msnedit_wrapped linux linux_bare)
    local -A label=([console]="console program, to its end"
        [console_wrapped]="console program through tools/wine-run" [win32]="Win32 window"
        [sdl_software]="SDL window, software renderer" [sdl_default]="SDL window, default renderer"
        [msnedit]="msnedit-window.exe" [msnedit_wrapped]="msnedit-window.exe through tools/wine-run"
        [linux]="Linux msnedit-window" [linux_bare]="Linux bare SDL window")
    local -A times=()
    local i name
    echo "== first frame, warm, $rounds interleaved rounds (a first one warms the caches, not counted)"
    for i in $(seq 0 "$rounds"); do
        local -A now=()
        now[console]=$(to_end wine "$build/msnedit_bare_console.exe")
        now[console_wrapped]=$(to_end "${wine_run[@]}" "$build/msnedit_bare_console.exe")
        now[win32]=$(frame bare-frame wine "$build/msnedit_bare_win32_window.exe")
        now[sdl_software]=$(SDL_RENDER_DRIVER=software frame bare-frame wine "$build/msnedit_bare_window.exe")
        now[sdl_default]=$(frame bare-frame env -u SDL_RENDER_DRIVER wine "$build/msnedit_bare_window.exe")
        now[msnedit]=$(frame first-frame env -u SDL_RENDER_DRIVER wine "$program")
        now[msnedit_wrapped]=$(frame first-frame env -u SDL_RENDER_DRIVER "${wine_run[@]}" "$program")
        now[linux]=$(frame first-frame env -u SDL_RENDER_DRIVER "$linux_build/msnedit-window")
        if [ -x "$linux_build/msnedit_bare_window" ]; then
            now[linux_bare]=$(frame bare-frame env -u SDL_RENDER_DRIVER "$linux_build/msnedit_bare_window")
        fi
        [ "$i" -gt 0 ] || continue
        for name in "${!now[@]}"; do times[$name]+="${now[$name]} "; done
    done
    for name in "${names[@]}"; do
        [ -n "${times[$name]:-}" ] || continue
        printf '%-42s %s\n' "${label[$name]}:" "$(printf '%s\n' ${times[$name]} | median)"
    done
    local editor linux floor console wrapped
    editor=$(printf '%s\n' ${times[msnedit]} | median_only)
    linux=$(printf '%s\n' ${times[linux]} | median_only)
    floor=$(printf '%s\n' ${times[win32]} | median_only)
    console=$(printf '%s\n' ${times[console]} | median_only)
    wrapped=$(printf '%s\n' ${times[console_wrapped]} | median_only)
    awk -v e="$editor" -v l="$linux" -v f="$floor" -v c="$console" -v w="$wrapped" 'BEGIN {
        printf "msnedit-window.exe / Linux window: %.2f x; Win32 window / Linux window: %.2f x\n", e / l, f / l
        printf "tools/wine-run adds %.1f ms (the console program'"'"'s medians)\n", w - c }'
}

# start ARRAY: the program until its start screen shows; the ms it took go
# to ARRAY.
start() {
    local t0
    t0=$(date +%s%N)
    wine "$program" >/dev/null 2>&1 &
    editor_pid=$!
    "$probe" first-frame "$t0" "$editor_pid" >time.txt
    eval "$1+=($(cat time.txt))"
}

# quit: Q to the window; the ms until the process has ended go to ends.
quit() {
    local t0
    window_find "$editor_pid" " - msnedit$"
    window_focus
    t0=$(date +%s%N)
    xdotool key q
    wait "$editor_pid" 2>/dev/null || true
    editor_pid=""
    ends+=($((($(date +%s%N) - t0) / 1000000)))
}

measure() {
    echo "== renderer: ${SDL_RENDER_DRIVER:-default}"
    local cold=() warm=() ends=() i
    for i in $(seq 5); do
        "${wine_run[@]}" --stop
        start cold
        quit
        start warm
        quit
    done
    echo "first frame, cold wineserver: $(printf '%s\n' "${cold[@]}" | median)"
    echo "first frame, warm wineserver: $(printf '%s\n' "${warm[@]}" | median)"
    local keys=()
    start keys
    echo "key to frame: $("$probe" keys 25)"
    quit
    echo "Q to the end of the process: $(printf '%s\n' "${ends[@]}" | median)"
}

anchors
drivers=("${@:3}")
[ ${#drivers[@]} -gt 0 ] || drivers=(default software direct3d direct3d11 opengl)
for driver in "${drivers[@]}"; do
    [ "$driver" = none ] && continue
    [ "$driver" = default ] && driver=""
    if [ -n "$driver" ]; then
        SDL_RENDER_DRIVER=$driver measure
    else
        (unset SDL_RENDER_DRIVER && measure)
    fi
done
