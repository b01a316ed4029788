#!/usr/bin/env bash
# The editor in a real terminal (tmux), measured from the outside:
#   idle      CPU time and bytes written by an idle editor over 10 s
#             (/proc/PID/stat utime+stime, /proc/PID/io wchar)
#   keys      from a key's arrival to its screen update: strace timestamps of
#             the first read after the wait and of the return to the wait,
#             for 50 Down keys (strace's own cost included: an upper bound)
#   start-up  from execve to the first wait for input, which comes right
#             after the first full screen is written, with 226 and 10,000
#             .rdl files (strace, tracing only those two calls)
#   hold      a mouse button held on the catalogue's bottom border, where
#             every pass scrolls one row: the passes counted in 3 s
# Usage: bench/terminal_bench.sh [path/to/msnedit]   (default build/msnedit)
# Needs tmux and strace. Not run by ctest.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin=$(realpath "${1:-$top/build/msnedit}")
runs=0
socket="msnedit-bench-$$-0"
scratch=$(mktemp -d)
tm() { tmux -L "$socket" "$@"; }
cleanup() {
    tm kill-server 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# start DIR [strace arguments...]: the editor in DIR, in an 80 x 25 pane.
start() {
    local dir=$1
    shift
    tm kill-server 2>/dev/null || true
    runs=$((runs + 1))
    socket="msnedit-bench-$$-$runs"
    tm -f /dev/null new-session -d -x 80 -y 25 -c "$dir" "$* env TERM=tmux-256color $bin; sleep 600"
    tm set -g status off
    local deadline=$((SECONDS + 20))
    until tm capture-pane -p | grep -qF "Levels"; do
        [ $SECONDS -lt $deadline ] || { echo "the editor did not start" >&2; exit 1; }
        sleep 0.02
    done
    # The editor among the pane's processes (the shell's, or strace's, child).
    local parents stat line fields
    parents=" $(tm display -p '#{pane_pid}') "
    pid=""
    for round in 1 2 3; do
        for stat in /proc/[0-9]*/stat; do
            { read -r line < "$stat"; } 2>/dev/null || continue
            read -r -a fields <<< "${line##*) }"
            [[ $parents == *" ${fields[1]} "* ]] || continue
            stat=${stat#/proc/}
            stat=${stat%/stat}
            parents+="$stat "
            [[ $line == *"(msnedit)"* ]] && pid=$stat
        done
        [ -n "$pid" ] && break
    done
    [ -n "$pid" ] || { echo "no editor process" >&2; exit 1; }
}

ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
written() { awk '/^wchar/ { print $2 }' "/proc/$pid/io"; }

mkdir -p "$scratch/empty" "$scratch/226" "$scratch/10000"
for i in $(seq 1 226); do : > "$scratch/226/level$i.rdl"; done
for i in $(seq 1 10000); do : > "$scratch/10000/level$i.rdl"; done

echo "== idle, 10 s"
start "$scratch/226"
sleep 1
t0=$(ticks) w0=$(written)
sleep 10
t1=$(ticks) w1=$(written)
echo "cpu ticks: $((t1 - t0)) (1 tick = 1/$(getconf CLK_TCK) s), bytes written: $((w1 - w0))"

echo "== key to screen, 50 Down keys"
tm kill-server
start "$scratch/226" strace --seccomp-bpf -f -ttt -T -e trace=ppoll -o "$scratch/keys.trace"
for i in $(seq 1 50); do
    tm send-keys Down
    sleep 0.05
done
sleep 0.3
# The wait's return is its start plus its duration; the pass ends at the next wait.
awk '
    /ppoll\(/ {
        start = $2; match($0, /<[0-9.]+>$/); took = substr($0, RSTART + 1, RLENGTH - 2)
        if (woke) { d = (start - woke) * 1000; if (keys >= 0) { sum += d; if (d > max) max = d; n++ } }
        woke = start + took; keys++
    }
    BEGIN { keys = -2 }
    END { if (n) printf "%d keys: mean %.3f ms, max %.3f ms\n", n, sum / n, max }
' "$scratch/keys.trace"

for files in 226 10000; do
    echo "== start-up to the first full screen, $files .rdl files"
    best=""
    for run in 1 2 3 4 5; do
        start "$scratch/$files" strace --seccomp-bpf -f -ttt -e trace=execve,ppoll -o "$scratch/start.trace"
        ms=$(awk '/execve\(/ && !t0 { t0 = $2 } /ppoll\(/ && t0 { printf "%.1f", ($2 - t0) * 1000; exit }' "$scratch/start.trace")
        echo "run $run: $ms ms"
    done
done

echo "== a held button, 3 s"
start "$scratch/10000"
tm send-keys -H $(printf '\033[<0;5;25M' | od -An -tx1)
sleep 3
tm send-keys -H $(printf '\033[<0;5;25m' | od -An -tx1)
sleep 0.5
first=$(tm capture-pane -p | sed -n 7p | awk '{ print $2 }')
passes=$((first - 1))
echo "passes while held: $passes (the press, then one after 300 ms and every 75 ms: expected about $((1 + (3000 - 300) / 75 + 1)))"
