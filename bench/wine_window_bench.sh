#!/usr/bin/env bash
# msnedit-window.exe under wine in Xvfb (no window manager), measured from
# the outside, for each of SDL's renderers on Windows (SDL_RENDER_DRIVER):
#   first frame  from the start (just before tools/wine-run) until the start
#                screen shows on the X server: cold (no wineserver: the
#                server and the prefix's services start first) and warm (the
#                server of an earlier run still up); the median of 5 each
#   keys         from a real key press (XTEST) to the frame it makes: 50 keys
#   end          from Q (sent with xdotool) to the end of the process; the
#                median of 5
# The default is the program's own choice (no SDL_RENDER_DRIVER): the window's
# surface.
# Uses the Windows build's prefix (BUILD/wine) and the Linux build's probe.
# Not run by ctest.
# Usage: bench/wine_window_bench.sh [WINDOWS_BUILD_DIR [LINUX_BUILD_DIR [DRIVER...]]]
#        (default build-windows/, build/ and every renderer: default software
#        direct3d direct3d11 opengl)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build=$(realpath "${1:-$top/build-windows}")
linux_build=$(realpath "${2:-$top/build}")
program="$build/msnedit-window.exe"
probe="$linux_build/msnedit_window_probe"
[ -f "$program" ] || { echo "no $program: build it first (cmake --preset windows)" >&2; exit 1; }
[ -x "$probe" ] || { echo "no $probe: build it first" >&2; exit 1; }
source "$top/tools/xvfb.sh"
test_scratch
xvfb_start "$scratch" || exit 1
# The prefix set up once, before anything is timed.
wine_setup "$build"

median() {
    sort -n | awk '{ a[NR] = $1 } END { printf "median %s ms, min %s, max %s", a[int((NR + 1) / 2)], a[1], a[NR] }'
}

# start ARRAY: the program until its start screen shows; the ms it took go
# to ARRAY.
start() {
    local t0
    t0=$(date +%s%N)
    "${wine_run[@]}" "$program" 2>/dev/null &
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

drivers=("${@:3}")
[ ${#drivers[@]} -gt 0 ] || drivers=(default software direct3d direct3d11 opengl)
for driver in "${drivers[@]}"; do
    [ "$driver" = default ] && driver=""
    if [ -n "$driver" ]; then
        SDL_RENDER_DRIVER=$driver measure
    else
        (unset SDL_RENDER_DRIVER && measure)
    fi
done
