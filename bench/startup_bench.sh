#!/usr/bin/env bash
# Start-up to the first full screen, in a pseudo-terminal of 80 x 25, next to
# nano and to an empty program: each run starts a program with its quit key
# already typed, so it starts, draws its first screen, reads the key and
# exits. The programs take turns run by run. The figure to compare is each
# one's median wall time above the empty program's ("above"); the last line
# gives the editor's as a multiple of nano's.
#
# Two more programs show where the floor is: a minimal ncurses program in C
# that draws one word, and the same program in C++ (std::string), which
# loads the C++ runtime (libstdc++, libm, libgcc_s) as the editor does.
#
# Then the same in a folder of 20,000 files, next to one listing of it
# (find, which prints nothing): the editor should list it once, whatever it
# looks up.
#
# Usage: bench/startup_bench.sh [path/to/msnedit] [RUNS]
#   (default build/msnedit, 500 runs; needs nano: tools/install-deps bench)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin=$(realpath "${1:-$top/build/msnedit}")
runs="${2:-500}"
driver="$top/build/bench/startup_pty"
cmake --build "$top/build" --target startup_pty >/dev/null
command -v nano >/dev/null || { echo "nano is not installed: tools/install-deps bench" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
export TERM=xterm-256color LC_ALL=C.UTF-8
# A home of its own, with no state folder: the figure is a first start's, not
# one that depends on what earlier runs left in the runner's.
mkdir "$scratch/home"
export HOME="$scratch/home"
unset XDG_STATE_HOME XDG_CONFIG_HOME

# The empty program needs the C library alone, as nano's own start does.
printf 'int main() {}\n' >empty.cpp
c++ -O2 -Wl,--as-needed empty.cpp -o empty
cat >word.cpp <<'WORD'
#include <curses.h>
#include <clocale>
#include <string>
int main(int argc, char**) {
    std::string word(argc * 4, 'x');  // the C++ runtime, as the editor has it
    std::setlocale(LC_ALL, "");
    initscr();
    cbreak();
    noecho();
    mvaddstr(0, 0, word.c_str());
    refresh();
    getch();
    endwin();
}
WORD
read -r -a curses <<<"$(pkg-config --libs ncursesw)"
sed 's/std::string word(argc \* 4, .x.);.*/const char* word = "xxxx";/; s/word.c_str()/word/; s/#include <string>//' word.cpp >word-c.cpp
c++ -O2 -Wl,--as-needed word-c.cpp -o word-c "${curses[@]}"
c++ -O2 -Wl,--as-needed word.cpp -o word-cxx "${curses[@]}"

"$driver" "$runs" "empty program" "" ./empty \
  -- "ncurses word (C)" q ./word-c \
  -- "ncurses word (C++)" q ./word-cxx \
  -- "nano --ignorercfiles" $'\x18' nano --ignorercfiles \
  -- "msnedit" q "$bin" | tee "$scratch/results"
awk '/^nano/ { nano = $0 } /^msnedit/ { editor = $0 }
     function above(line) { sub(/.*\(above +/, "", line); sub(/\).*/, "", line); return line + 0 }
     END { printf "msnedit above the empty program: %.2f x nano'"'"'s\n", above(editor) / above(nano) }' "$scratch/results"

big="$scratch/big"
mkdir "$big"
(cd "$big" && seq 1 20000 | sed 's/^/f/' | xargs touch)
cd "$big"
echo "== in a folder of 20,000 files"
"$driver" "$((runs / 5 + 1))" "empty program" "" "$scratch/empty" \
  -- "one listing (find)" "" find . -maxdepth 1 -name none \
  -- "msnedit" q "$bin"
if command -v strace >/dev/null; then
    # A listing ends with a read of the folder that gives nothing; the
    # driver starts the program twice (once to warm the caches).
    strace -f -o "$scratch/trace" -e trace=getdents64 "$driver" 1 "msnedit" q "$bin" >/dev/null 2>&1
    echo "msnedit's start listed folders $(($(grep -c 'getdents64(.*= 0$' "$scratch/trace") / 2)) times" \
        "(this one, and the state folder where there is one)"
fi
