#!/usr/bin/env bash
# The window under Xvfb (no window manager), measured from the outside:
#   first frame  from the start (just before exec) until the start screen
#                shows on the X server, read back there pixel by pixel (the
#                median of 10 starts)
#   idle         wake-ups of the editor's thread (voluntary and involuntary
#                context switches, /proc/PID/status) and of the whole process
#                (every thread), and CPU time (/proc/PID/stat), over 10 s
#   keys         from a real key press (XTEST) to the frame it makes on the X
#                server: 100 keys, Down and Up in turn
#   one frame    renderFrame alone, and a present through SDL at 2x (the
#                whole frame, and one bar moved) on this X server: Google
#                Benchmark
# Each with the program's own way and with SDL's software renderer
# (SDL_RENDER_DRIVER=software); the default draws on the window's own
# surface. Not run by ctest.
# Usage: bench/window_bench.sh [BUILD_DIR]   (default build/)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build=$(realpath "${1:-$top/build}")
for tool in msnedit-window msnedit_window_probe; do
    [ -x "$build/$tool" ] || { echo "no $build/$tool: build it first" >&2; exit 1; }
done
source "$top/tools/xvfb.sh"
test_scratch

xvfb_start "$scratch" || exit 1
probe="$build/msnedit_window_probe"

stop() {
    kill -TERM "$editor_pid"
    wait "$editor_pid" 2>/dev/null || true
    editor_pid=""
}

# switches PID-OR-TASK-DIR: voluntary + involuntary context switches.
switches() { awk '/ctxt_switches/ { n += $2 } END { print n }' "$1/status"; }
all_switches() {
    local n=0 task
    for task in /proc/"$editor_pid"/task/*; do n=$((n + $(switches "$task"))); done
    echo "$n"
}
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$editor_pid/stat"; }

measure() {
    echo "== renderer: ${SDL_RENDER_DRIVER:-default}"
    local times=() t0 i
    for i in $(seq 10); do
        t0=$(date +%s%N)
        "$build/msnedit-window" 2>/dev/null &
        editor_pid=$!
        times+=("$("$probe" first-frame "$t0" "$editor_pid")")
        stop
    done
    printf '%s\n' "${times[@]}" | sort -n |
        awk '{ a[NR] = $1 } END { printf "first frame: median %s ms, min %s, max %s (10 starts)\n", a[int((NR + 1) / 2)], a[1], a[NR] }'

    "$build/msnedit-window" 2>/dev/null &
    editor_pid=$!
    "$probe" first-frame "$(date +%s%N)" "$editor_pid" >/dev/null
    sleep 1
    local main0 all0 cpu0 main1 all1 cpu1
    main0=$(switches "/proc/$editor_pid")
    all0=$(all_switches)
    cpu0=$(cpu_ticks)
    sleep 10
    main1=$(switches "/proc/$editor_pid")
    all1=$(all_switches)
    cpu1=$(cpu_ticks)
    echo "idle 10 s: editor's thread woke $((main1 - main0)) times, the process $((all1 - all0)) times," \
        "CPU $((cpu1 - cpu0)) ticks of 1/$(getconf CLK_TCK) s"
    echo "key to frame: $("$probe" keys 50)"
    stop
    if [ -x "$build/msnedit_window_present_bench" ]; then
        SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=${SDL_RENDER_DRIVER:-} \
            "$build/msnedit_window_present_bench" --benchmark_min_time=0.5 2>/dev/null | grep '^BM_'
    fi
}

measure
SDL_RENDER_DRIVER=software measure

echo "== the model's picture alone"
if [ -x "$build/msnedit_window_bench" ]; then
    "$build/msnedit_window_bench" --benchmark_min_time=0.5 2>/dev/null | grep '^BM_'
fi
