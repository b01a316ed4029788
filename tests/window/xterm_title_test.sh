# The terminal program in xterm, in a real X server: xterm's window title
# (WM_NAME) is the mission as spelt on disk, "*" while unsaved; Ctrl+S saves
# as F2, Ctrl+_ undoes and Ctrl+Y redoes, the mark with them; the title the
# xterm had is back once the editor has ended.
# Usage: bash xterm_title_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$(realpath "$1")
source=$(realpath "$2")
source "$source/tools/xvfb.sh"
scratch=$(mktemp -d)
xterm_pid=""
cleanup() {
    [ -n "$xterm_pid" ] && kill "$xterm_pid" 2>/dev/null || true
    xvfb_stop
    cd /
    rm -rf "$scratch"
}
trap cleanup EXIT
cd "$scratch"
export XDG_STATE_HOME="$scratch/state"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

name() { xprop -id "$window" WM_NAME | sed -n 's/^WM_NAME([A-Z_]*) = "\(.*\)"$/\1/p'; }
# name_is TEXT: within 10 s.
name_is() {
    for _ in $(seq 200); do
        [ "$(name)" = "$1" ] && return 0
        sleep 0.05
    done
    fail "the xterm's title is '$(name)', expected '$1'"
}

xvfb_start "$scratch" || fail "no X server"
printf 'name = Ice\r\ntype = normal\r\nnum_levels = 1\r\nsnow.rdl\r\n' > glacier.msn
cat > run.sh <<SCRIPT
env TERM=xterm-256color "$build/msnedit" GLACIER 2> stderr.txt
echo \$? > status
SCRIPT
xterm -hold -T before -geometry 80x25 -e bash "$scratch/run.sh" &
xterm_pid=$!
window=$(xvfb_window "$xterm_pid" 'msnedit') || fail "no xterm window titled by the editor"
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
name_is "glacier.msn - msnedit"
xdotool key t
name_is "*glacier.msn - msnedit"
xdotool key ctrl+s
name_is "glacier.msn - msnedit"
for _ in $(seq 200); do grep -q 'type = anarchy' glacier.msn && break; sleep 0.05; done
grep -q 'type = anarchy' glacier.msn || fail "Ctrl+S did not save: $(cat glacier.msn)"
xdotool key ctrl+underscore
name_is "*glacier.msn - msnedit"
xdotool key ctrl+y
name_is "glacier.msn - msnedit"
xdotool key q
for _ in $(seq 200); do [ -s status ] && break; sleep 0.05; done
[ "$(cat status 2>/dev/null)" = 0 ] || fail "exit status $(cat status 2>/dev/null); stderr: $(cat stderr.txt)"
name_is "before"
echo "ok"
