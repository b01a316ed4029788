# Each program's --help is its own: msnedit's names the terminal and its
# manual, msnedit-window's names itself and its own manual.
# Usage: bash help_test.sh PATH/TO/msnedit PATH/TO/msnedit-window
set -euo pipefail
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
terminal=$("$1" --help) || fail "msnedit --help failed"
window=$("$2" --help) || fail "msnedit-window --help failed"
[[ "$terminal" == "Usage: msnedit ["* ]] || fail "msnedit --help: ${terminal%%$'\n'*}"
[[ "$terminal" == *"in the terminal"* && "$terminal" == *"man msnedit" ]] || fail "msnedit --help: $terminal"
[[ "$window" == "Usage: msnedit-window ["* ]] || fail "msnedit-window --help: ${window%%$'\n'*}"
[[ "$window" == *"man msnedit-window" ]] || fail "msnedit-window --help names no manual of its own"
[[ "$window" != *terminal* && "$window" != *--window* ]] || fail "msnedit-window --help: $window"
echo "help test passed"
