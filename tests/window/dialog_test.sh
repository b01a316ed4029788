# The window's Open (Ctrl+O) and Save As (Ctrl+Shift+S) with the desktop's
# dialog (zenity where no session bus is; with "portal" the desktop portal's
# GTK dialog on a session bus of the test's own), driven as a user would with
# xdotool in a real X server:
# the chosen mission is loaded in its folder, after the question when there
# are unsaved changes; Save As writes the chosen file and the editor works
# in its folder; while a dialog is shown the window's loop goes on (SIGTERM
# ends it with its recovery file, and the dialog goes too); without a
# dialog program the keys take the typed name as F1 and F3 do, with a line
# on stderr.
# Usage: bash dialog_test.sh BUILD_DIR SOURCE_DIR [portal]
set -euo pipefail

build=$(realpath "$1")
source=$(realpath "$2")
mode="${3:-zenity}"
source "$source/tools/xvfb.sh"
test_scratch
export XDG_STATE_HOME="$scratch/state" HOME="$scratch" XDG_RUNTIME_DIR="$scratch/run"
mkdir -m 700 "$scratch/run"
xvfb_start "$scratch" || fail "no X server"
if [ "$mode" = portal ]; then
    # A bus of the test's own that starts the portal and its GTK dialogs
    # alone (the documents' portal would mount a file system).
    mkdir "$scratch/services"
    for service in org.freedesktop.portal.Desktop org.freedesktop.impl.portal.desktop.gtk \
        org.freedesktop.impl.portal.PermissionStore; do
        cp "/usr/share/dbus-1/services/$service.service" "$scratch/services/"
    done
    cat >"$scratch/bus.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:dir=$scratch/run</listen>
  <servicedir>$scratch/services</servicedir>
  <policy context="default"><allow send_destination="*"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
    export XDG_CURRENT_DESKTOP=GNOME
    DBUS_SESSION_BUS_ADDRESS=$(dbus-daemon --config-file="$scratch/bus.conf" --fork --print-address=1 --print-pid=3 3>"$scratch/bus.pid")
    export DBUS_SESSION_BUS_ADDRESS
    # The bus goes last: the portal's programs end with it.
    cleanup_also='kill "$(cat "$scratch/bus.pid")" 2>/dev/null'
    # The portal's dialogs: its windows with their titles.
    dialogs() { xdotool search --onlyvisible --name '^(Open mission|Save mission as)$' 2>/dev/null || true; }
else
    # No bus to find a portal on: the dialog program.
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus"
    # Only this test's dialogs: they start in its folders.
    cleanup_also='for pid in $(dialogs); do kill -KILL "$pid" 2>/dev/null; done'
    dialogs() { pgrep -f -- "--filename=$scratch/" || true; }
fi

# start [NAME=VALUE...]: the window on demo, in the background, until it
# shows, with these in its environment.
start() { editor_start ' - msnedit$' env "$@" "$build/msnedit-window" demo; }
finish() { editor_finish "$1"; }
title_is() { window_title_is "$1"; }

# dialog TITLE: the dialog's window, once it shows, focused.
dialog() {
    local id=""
    for _ in $(seq 200); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
        [ -n "$id" ] && break
        sleep 0.05
    done
    [ -n "$id" ] || fail "no dialog '$1'; stderr: $(cat "$scratch/stderr")"
    dialog_window=$id
    # Whose dialog it is.
    local program
    program=$(cat "/proc/$(xdotool getwindowpid "$id")/comm")
    case "$mode:$program" in
    portal:xdg-desktop-por* | zenity:zenity) ;;
    *) fail "the dialog '$1' is $program's" ;;
    esac
    # GTK takes keys once its window is mapped and focused.
    for _ in $(seq 100); do
        xdotool windowfocus "$id" 2>/dev/null || true
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ] && return 0
        sleep 0.05
    done
    fail "the dialog '$1' takes no focus"
}

# choose PATH: typed into the dialog's location, then Return.
choose() {
    xdotool key --window "$dialog_window" ctrl+l
    sleep 0.2
    xdotool key --window "$dialog_window" ctrl+a
    xdotool type --window "$dialog_window" --delay 10 "$1"
    sleep 0.2
    xdotool key --window "$dialog_window" Return
    # A Return that a loaded GTK took before the typed text is pressed again.
    for _ in $(seq 5); do
        gone_within 60 && break
        xdotool key --window "$dialog_window" Return 2>/dev/null || true
    done
    dialog_gone
}

# gone_within N: the dialog's program has ended within N twentieths of a second.
gone_within() {
    for _ in $(seq "$1"); do
        [ -z "$(dialogs)" ] && return 0
        sleep 0.05
    done
    return 1
}

# dialog_gone: the dialog is over, and the editor has the keys again (no
# window manager gives them back).
dialog_gone() {
    gone_within 300 || fail "the dialog stays: $(xdotool getwindowname "$dialog_window" 2>&1)"
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
}

shot() { window_shot "$1"; }

# asking: the question is over the picture (it differs from before.png).
asking() { window_differs "$scratch/before.png"; }

works_in() {
    for _ in $(seq 100); do
        [ "$(readlink "/proc/$editor_pid/cwd")" = "$1" ] && return 0
        sleep 0.05
    done
    fail "works in $(readlink "/proc/$editor_pid/cwd"), not $1"
}

mkdir "$scratch/home" "$scratch/other" "$scratch/third"
cd "$scratch/home"
printf 'x' >alpha.rdl
printf 'x' >"$scratch/other/zeta.rdl"
printf 'name = Other\r\ntype = normal\r\nnum_levels = 1\r\nzeta.rdl\r\n' >"$scratch/other/Other.msn"

# ---- Ctrl+O: the chosen mission, in its folder.
start
xdotool key --window "$window" ctrl+o
dialog "Open mission"
choose "$scratch/other/Other.msn"
title_is "Other.msn - msnedit"
works_in "$scratch/other"
# Its catalogue: zeta first; Tab, Down (slot 2), Enter places it; F2 saves there.
xdotool key --window "$window" Tab Down Return F2
for _ in $(seq 100); do
    [ "$(tr -d '\r' <"$scratch/other/Other.msn" | grep -cx 'zeta.rdl')" = 2 ] && break
    sleep 0.05
done
[ "$(tr -d '\r' <"$scratch/other/Other.msn" | grep -cx 'zeta.rdl')" = 2 ] ||
    fail "the catalogue of the mission's folder: $(cat "$scratch/other/Other.msn")"

# ---- Ctrl+Shift+S: saved as the chosen file; the editor works there.
xdotool key --window "$window" t
title_is "*Other.msn - msnedit"
xdotool key --window "$window" ctrl+shift+s
dialog "Save mission as"
choose "$scratch/third/Copy.msn"
title_is "Copy.msn - msnedit"
works_in "$scratch/third"
tr -d '\r' <"$scratch/third/Copy.msn" | grep -qx 'type = anarchy' || fail "Save As wrote: $(cat "$scratch/third/Copy.msn")"
tr -d '\r' <"$scratch/other/Other.msn" | grep -qx 'type = normal' || fail "Save As changed the old file"
# A cancelled dialog changes nothing.
xdotool key --window "$window" ctrl+shift+s
dialog "Save mission as"
xdotool key --window "$dialog_window" Escape
dialog_gone
title_is "Copy.msn - msnedit"

# ---- Ctrl+O with unsaved changes: the question first; Cancel keeps them.
xdotool key --window "$window" t
title_is "*Copy.msn - msnedit"
window_settled "$scratch/before.png"
xdotool key --window "$window" ctrl+o
dialog "Open mission"
choose "$scratch/other/Other.msn"
asking
# SDL takes keys a moment after the window has the focus again: the
# answer is pressed until the question is seen to go (the editor does
# nothing with Escape).
for _ in $(seq 20); do
    xdotool key --window "$window" Escape
    sleep 0.2
    shot "$scratch/now.png"
    [ "$(compare -metric AE "$scratch/now.png" "$scratch/before.png" null: 2>&1 || true)" = 0 ] && break
done
[ "$(compare -metric AE "$scratch/now.png" "$scratch/before.png" null: 2>&1 || true)" = 0 ] || fail "Cancel: the picture differs"
title_is "*Copy.msn - msnedit"
# Don't Save: the chosen one is loaded.
xdotool key --window "$window" ctrl+o
dialog "Open mission"
choose "$scratch/other/Other.msn"
asking
for _ in $(seq 20); do
    xdotool key --window "$window" d
    sleep 0.2
    [ "$(xdotool getwindowname "$window")" = "Other.msn - msnedit" ] && break
done
title_is "Other.msn - msnedit"
works_in "$scratch/other"

# ---- The loop goes on while a dialog is shown: SIGTERM ends the editor
# with its recovery file, and the dialog goes with it.
xdotool key --window "$window" t
title_is "*Other.msn - msnedit"
xdotool key --window "$window" ctrl+o
dialog "Open mission"
kill -TERM "$editor_pid"
finish 143
[ -f "$scratch/other/Other.save.msn" ] || fail "no recovery file: $(ls "$scratch/other")"
for _ in $(seq 100); do
    [ -z "$(dialogs)" ] && break
    sleep 0.05
done
[ -z "$(dialogs)" ] || fail "the dialog outlived the editor"
rm "$scratch/other/Other.save.msn"

# ---- Without a dialog program: the typed entry of F1 and F3. A name in
# another folder works there, as a drop. (With a bus where no portal
# answers, the entry comes once that is found out.)
cd "$scratch/home"
if [ "$mode" = portal ]; then
    start PATH=/nonexistent DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus"
else
    start -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR= PATH=/nonexistent
fi
window_settled "$scratch/before.png"
xdotool key --window "$window" ctrl+o
asking
# (relative: a letter of the scratch folder's random name typed as a
# command, should the entry come late, could be Q)
xdotool type --window "$window" --delay 10 "../other/Other"
xdotool key --window "$window" Return
title_is "Other.msn - msnedit"
works_in "$scratch/other"
xdotool key --window "$window" ctrl+shift+s
xdotool type --window "$window" --delay 10 "typed"
xdotool key --window "$window" Return
for _ in $(seq 100); do
    [ -f "$scratch/other/typed.msn" ] && break
    sleep 0.05
done
[ -f "$scratch/other/typed.msn" ] || fail "Ctrl+Shift+S without a dialog saved nothing: $(ls "$scratch/other")"
# Q until it ends: under load an X server's synthetic key can go astray.
for _ in $(seq 20); do
    kill -0 "$editor_pid" 2>/dev/null || break
    xdotool windowfocus "$window" 2>/dev/null || true
    xdotool key --window "$window" q 2>/dev/null || true
    sleep 0.2
done
finish 0
grep -q "no file dialog here.*Ctrl+O takes the name typed, as F1" "$scratch/stderr" || fail "stderr: $(cat "$scratch/stderr")"
grep -q "Ctrl+Shift+S takes the name typed, as F3" "$scratch/stderr" || fail "stderr: $(cat "$scratch/stderr")"

echo "dialog test passed"
