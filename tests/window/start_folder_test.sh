# Where the window works when it is started with no mission: in the folder
# it was started in, unless that is the folder of its own program file (as
# from a menu whose entry runs it there) or a folder that takes no new file
# and holds no level; then in the home folder. The folder is read from
# /proc once the window shows.
# Usage: bash start_folder_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$(realpath "$1")
source=$(realpath "$2")
source "$source/tools/xvfb.sh"
test_scratch
chmod 755 "$scratch"
export XDG_STATE_HOME="$scratch/state" HOME="$scratch/home"

xvfb_start "$scratch" || fail "no X server"
mkdir -p "$HOME" "$scratch/bin" "$scratch/empty" "$scratch/levels" "$scratch/locked" "$scratch/locked-levels"
cp "$build/msnedit-window" "$scratch/bin/"
printf 'x' >"$scratch/levels/alpha.rdl"
printf 'x' >"$scratch/locked-levels/alpha.rdl"
chmod 777 "$scratch/empty" "$scratch/levels"
chmod 555 "$scratch/locked" "$scratch/locked-levels"
chmod 777 "$HOME"

# A folder that takes no new file, for a user the folder's mode binds.
as_user=()
if command -v setpriv >/dev/null && [ "$(id -u)" = 0 ]; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
elif [ -w "$scratch/locked" ]; then
    as_user=(none)
fi

# case FOLDER EXPECTED [MISSION]: started there, works in EXPECTED.
case_() {
    local folder=$1 expected=$2
    shift 2
    [ "${as_user[0]:-}" = none ] && return 0
    (cd "$folder" && exec "${as_user[@]}" "$scratch/bin/msnedit-window" "$@" 2>"$scratch/stderr") &
    editor_pid=$!
    window_find "$editor_pid" ' - msnedit$'
    local here
    here=$(readlink "/proc/$editor_pid/cwd")
    [ "$here" = "$expected" ] || fail "started in $folder $*: works in $here, not $expected"
    # Keys reach the program once its first frame is drawn and it has the
    # focus; the window may be gone before the key's release is sent.
    window_drawn
    window_focus
    xdotool key q 2>/dev/null || true
    editor_finish 0
}

case_ "$scratch/bin" "$HOME"
case_ "$scratch/bin" "$scratch/bin" demo
case_ "$scratch/empty" "$scratch/empty"
case_ "$scratch/levels" "$scratch/levels"
case_ "$scratch/locked" "$HOME"
case_ "$scratch/locked-levels" "$scratch/locked-levels"
echo "start folder test passed"
