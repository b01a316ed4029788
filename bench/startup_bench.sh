#!/usr/bin/env bash
# Start-up to the first full screen, in a pseudo-terminal of 80 x 25, next to
# nano and to an empty program: each run starts the program with its quit key
# already typed, so it starts, draws its first screen, reads the key and
# exits. The figure to compare is each program's time above the empty one's.
# Usage: bench/startup_bench.sh [path/to/msnedit] [RUNS]
#   (default build/msnedit, 400 runs; needs build/bench/startup_pty and nano:
#   tools/install-deps bench)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin=$(realpath "${1:-$top/build/msnedit}")
runs="${2:-400}"
driver="$top/build/bench/startup_pty"
[ -x "$driver" ] || cmake --build "$top/build" --target startup_pty >/dev/null
command -v nano >/dev/null || { echo "nano is not installed: tools/install-deps bench" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
export TERM=xterm-256color LC_ALL=C.UTF-8

# An empty program, linked as the editor is: C++, dynamically.
printf 'int main() {}\n' >empty.cpp
c++ -O2 empty.cpp -o empty

run() {
    local name="$1"
    shift
    printf '%-28s ' "$name"
    "$driver" "$runs" "$@"
}
run "empty program" "" ./empty
run "nano --ignorercfiles" $'\x18' nano --ignorercfiles
run "msnedit" q "$bin"
