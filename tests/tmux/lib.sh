# Shared by the tmux tests: the real binary in a private tmux server, in a
# fresh scratch directory. Sourced with the binary as $1.
set -euo pipefail

bin=$(realpath "$1")
# Each start gets a server of its own: a new server on the socket of one
# just killed can find it still going away.
servers=()
new_server() {
    socket="msnedit-$$-$RANDOM-${#servers[@]}"
    servers+=("$socket")
}
new_server
scratch=$(mktemp -d)
# The state folder (kept and recovery files) of the tests' own, never the
# caller's; a test that looks at one sets its own.
test_state=$(mktemp -d)
export XDG_STATE_HOME="$test_state"
cd "$scratch"

tm() { tmux -L "$socket" "$@"; }

cleanup() {
    local server
    for server in "${servers[@]}"; do tmux -L "$server" kill-server 2>/dev/null || true; done
    cd /
    rm -rf "$scratch" "$test_state"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- screen:" >&2
    tm capture-pane -p >&2 2>/dev/null || true
    exit 1
}

# The wrapper the pane runs: it keeps the terminal's modes before and after,
# and the exit status, then stays so that the pane's state can be read.
cat > run.sh <<SCRIPT
trap ':' INT
ulimit -c 0
stty -g > stty.before
env TERM=\${MSNEDIT_TERM:-tmux-256color} "$bin" "\$@"
echo \$? > status
stty -g > stty.after
exec sleep 600
SCRIPT

# start [argument]: the editor in an 80 x 25 pane, the status line off.
start() {
    new_server
    tm -f /dev/null new-session -d -x 80 -y 25 "bash $scratch/run.sh $*"
    tm set -g status off
    wait_for "Levels"
}

screen() { tm capture-pane -p; }
row() { tm capture-pane -p | sed -n "${1}p"; }

# wait_for TEXT [SECONDS]: until the screen shows the text.
wait_for() {
    local deadline=$((SECONDS + ${2:-10}))
    while ! tm capture-pane -p 2>/dev/null | grep -qF -- "$1"; do
        [ $SECONDS -lt $deadline ] || fail "the screen never showed: $1"
        sleep 0.02
    done
}

# wait_row N TEXT: until row N holds the text.
wait_row() {
    local deadline=$((SECONDS + ${3:-10}))
    while ! row "$1" | grep -qF -- "$2"; do
        [ $SECONDS -lt $deadline ] || fail "row $1 never showed: $2 (it shows: $(row "$1"))"
        sleep 0.02
    done
}

# wait_file PATTERN FILE WHAT: until the file holds a line matching the
# pattern (a save has landed); else fails saying WHAT.
wait_file() {
    local deadline=$((SECONDS + 10))
    until grep -q -- "$1" "$2" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || fail "$3"
        sleep 0.02
    done
}

# wait_exit: until the editor has ended; its status is then in $status.
wait_exit() {
    local deadline=$((SECONDS + 10))
    while [ ! -s stty.after ]; do
        [ $SECONDS -lt $deadline ] || fail "the editor did not end"
        sleep 0.02
    done
    status=$(cat status)
}

# The editor's process: the child of the pane's shell that runs the editor.
# It may not be started yet, or the shell's child may still be stty.
editor_pid() {
    local shell stat line fields pid deadline=$((SECONDS + 10))
    shell=$(tm display -p '#{pane_pid}')
    while :; do
        for stat in /proc/[0-9]*/stat; do
            { read -r line < "$stat"; } 2>/dev/null || continue
            read -r -a fields <<< "${line##*) }"
            [ "${fields[1]}" = "$shell" ] || continue
            pid=${stat#/proc/}
            pid=${pid%/stat}
            if [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$bin" ]; then
                echo "$pid"
                return
            fi
        done
        [ $SECONDS -lt $deadline ] || fail "no editor process"
        sleep 0.02
    done
}

# sync: a key whose effect shows (T turns the type over), to know that
# everything sent before it is done.
sync() {
    local before
    before=$(row 2)
    tm send-keys t
    if [[ "$before" == *"Type:  anarchy"* ]]; then wait_row 2 "Type:  normal"; else wait_row 2 "Type:  anarchy"; fi
}

# The terminal as it was: the same modes, no mouse mode, out of the alternate
# screen, the cursor shown.
expect_restored() {
    cmp -s stty.before stty.after || fail "stty modes differ: $(cat stty.before) / $(cat stty.after)"
    local flags
    flags=$(tm display -p '#{mouse_sgr_flag} #{mouse_button_flag} #{mouse_any_flag} #{alternate_on} #{cursor_flag}')
    [ "$flags" = "0 0 0 0 1" ] || fail "terminal flags (sgr button any alternate cursor) are $flags"
}

# send_mouse CODE COL ROW [m]: a report in the form the editor asked for.
send_mouse() {
    local code=$1 col=$2 row=$3 final=${4:-M}
    if [ "$(tm display -p '#{mouse_sgr_flag}')" = 1 ]; then
        tm send-keys -H $(printf '\033[<%d;%d;%d%s' "$code" "$col" "$row" "$final" | od -An -tx1)
    else
        [ "$final" = m ] && code=3
        tm send-keys -H 1b 5b 4d $(printf '%x %x %x' $((32 + code)) $((32 + col)) $((32 + row)))
    fi
}

# click BUTTON COL ROW: press and release together (BUTTON 0 left, 2 right).
click() {
    send_mouse "$1" "$2" "$3"
    send_mouse "$1" "$2" "$3" m
}

# styled N: row N with its colours as escape sequences.
styled() { tm capture-pane -p -e | sed -n "${1}p"; }

# wait_styled N TEXT: until row N, colours included, holds the text.
wait_styled() {
    local deadline=$((SECONDS + ${3:-10}))
    while ! styled "$1" | grep -qF -- "$2"; do
        [ $SECONDS -lt $deadline ] || fail "row $1 never showed (with colours): $(printf %q "$2") (it shows: $(styled "$1" | cat -v))"
        sleep 0.02
    done
}

# Colours as tmux shows them: the catalogue's and the mission's bars.
catalogBar=$'\e[30m\e[104m'
missionBar=$'\e[30m\e[102m'

# start_with_a_mission: the editor on Castle.rdl and cave.RDL, with Castle in
# mission slot 1, cave in slot 2, and cave as secret level 1 reached from
# level 2, placed with the keys.
start_with_a_mission() {
    touch Castle.rdl cave.RDL
    start
    tm send-keys Tab Enter BTab Down Tab Down Enter Tab Enter
    wait_row 7 "1   cave         0"
    tm send-keys -l 2
    tm send-keys Enter
    wait_row 7 "1   cave         2"
}
