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

# The floor of the editor's own first screen: the same screen (its text,
# white on blue, the three bars) drawn through ncurses from C++ as the editor
# draws it (wide cells a row at a time, four colour pairs), and nothing else.
# The screen is the editor's, as its first start shows it.
tmux -f /dev/null -L "bench$$" new-session -d -x 80 -y 25 "'$bin'"
for _ in $(seq 50); do
  tmux -L "bench$$" capture-pane -p >screen.txt 2>/dev/null && grep -q "Controls" screen.txt && break
  sleep 0.1
done
tmux -L "bench$$" kill-server 2>/dev/null || true
grep -q "Controls" screen.txt || { echo "the editor's first screen could not be captured" >&2; exit 1; }
cat >screen.cpp <<'SCREEN'
#include <curses.h>
#include <clocale>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>
int main() {
    std::setlocale(LC_CTYPE, "");
    std::vector<std::wstring> rows;
    char line[1024];
    FILE* file = std::fopen("screen.txt", "r");
    while (file && std::fgets(line, sizeof line, file)) {
        wchar_t wide[256];
        size_t n = std::mbstowcs(wide, line, 255);
        rows.emplace_back(n == size_t(-1) ? L"" : std::wstring(wide, n));
    }
    if (file) std::fclose(file);
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (!screen) return 1;
    cbreak();
    noecho();
    start_color();
    init_pair(1, 15, COLOR_BLUE);
    init_pair(2, 0, 12);
    init_pair(3, 0, 10);
    init_pair(4, 0, 14);
    for (int row = 0; row < 25; ++row) {
        cchar_t cells[80];
        for (int col = 0; col < 80; ++col) {
            const std::wstring& text = row < int(rows.size()) ? rows[row] : std::wstring();
            wchar_t ch[2] = {col < int(text.size()) && text[col] != L'\n' ? text[col] : L' ', 0};
            // The bars of the first start: a line of each list.
            short pair = row == 6 && col >= 1 && col < 18 ? 2 : row == 6 && col >= 34 && col < 52 ? 3
                       : row == 6 && col >= 54 && col < 78 ? 4 : 1;
            setcchar(&cells[col], ch, A_NORMAL, pair, nullptr);
        }
        mvwadd_wchnstr(stdscr, row, 0, cells, 80);
    }
    refresh();
    getch();
    endwin();
    delscreen(screen);
}
SCREEN
c++ -O2 -Wl,--as-needed screen.cpp -o screen-cxx "${curses[@]}"

"$driver" "$runs" "empty program" "" ./empty \
  -- "ncurses word (C)" q ./word-c \
  -- "ncurses word (C++)" q ./word-cxx \
  -- "ncurses screen (C++)" q ./screen-cxx \
  -- "nano --ignorercfiles" $'\x18' nano --ignorercfiles \
  -- "msnedit" q "$bin" | tee "$scratch/results"
awk '/^nano/ { nano = $0 } /^msnedit/ { editor = $0 } /^ncurses screen/ { floor = $0 }
     function above(line) { sub(/.*\(above +/, "", line); sub(/\).*/, "", line); return line + 0 }
     END { printf "msnedit above the empty program: %.2f x nano'"'"'s (the same screen alone: %.2f x)\n",
                  above(editor) / above(nano), above(floor) / above(nano) }' "$scratch/results"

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
