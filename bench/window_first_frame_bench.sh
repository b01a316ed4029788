#!/usr/bin/env bash
# The window's first frame beside a bare SDL program (bench/window/bare_window.cpp:
# one 1280 x 700 window, SDL's default renderer, one clear and present), at
# several screen sizes, without a window manager and with openbox: for each,
# ROUNDS starts of the two in turn on the same Xvfb, from just before the
# start until the picture shows on the X server (window_probe), and the
# medians with the editor's as a multiple of the bare program's.
# Usage: bench/window_first_frame_bench.sh [BUILD_DIR [ROUNDS [SIZES...]]]
#        (default build/, 8 rounds, 1280x800 1600x900 1920x1080 2560x1440)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build=$(realpath "${1:-$top/build}")
rounds="${2:-8}"
shift $(($# > 2 ? 2 : $#))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1280x800 1600x900 1920x1080 2560x1440)
for tool in msnedit-window msnedit_window_probe msnedit_bare_window; do
    [ -x "$build/$tool" ] || { echo "no $build/$tool: build it first" >&2; exit 1; }
done
source "$top/tools/xvfb.sh"
test_scratch
probe="$build/msnedit_window_probe"

# once MODE PROGRAM: ms to its first frame.
once() {
    local t0
    t0=$(date +%s%N)
    "$2" 2>/dev/null &
    editor_pid=$!
    "$probe" "$1" "$t0" "$editor_pid"
    kill -TERM "$editor_pid"
    wait "$editor_pid" 2>/dev/null || true
    editor_pid=""
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

printf '%-10s %-8s %12s %12s %8s\n' screen wm "bare (ms)" "msnedit" ratio
for size in "${sizes[@]}"; do
    for wm in none openbox; do
        xvfb_stop
        xvfb_start "$scratch" "${size}x24" || exit 1
        [ "$wm" = none ] || wm_start
        once bare-frame "$build/msnedit_bare_window" >/dev/null  # warms the caches
        once first-frame "$build/msnedit-window" >/dev/null
        bare=() editor=()
        for _ in $(seq "$rounds"); do
            bare+=("$(once bare-frame "$build/msnedit_bare_window")")
            editor+=("$(once first-frame "$build/msnedit-window")")
        done
        b=$(printf '%s\n' "${bare[@]}" | median)
        e=$(printf '%s\n' "${editor[@]}" | median)
        printf '%-10s %-8s %12s %12s %8s\n' "$size" "$wm" "$b" "$e" "$(awk "BEGIN { printf \"%.2f\", $e / $b }")"
    done
done
