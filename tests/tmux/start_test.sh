# The start screen, navigation with its highlight, and the T, F and N boxes.
source "$(dirname "$0")/lib.sh"

touch alpha.rdl Beta.RDL .hidden.rdl
mkdir dir.rdl
start

[ "$(row 1)" = "╔═════════════════╗╔═══════════════════════════════════════╗╔══════════════════╗" ] || fail "row 1"
row 2 | grep -qF "║   File:  None   ║║ Welcome to Vornacle by Pelmora v1.1.  ║║  Type:  Normal   ║" || fail "row 2"
row 7 | grep -qF "║ 1   Beta        ║" || fail "the catalogue's first row"
row 8 | grep -qF "║ 2   alpha       ║" || fail "the catalogue's second row"
row 9 | grep -qF "║ 3   Level01     ║" || fail "the built-in names follow"
screen | grep -qF "hidden" && fail "a hidden file is listed"
[ "$(row 25)" = "╚═════════════════╝               ╚══════════════════╝╚════════════════════════╝" ] || fail "row 25"

# Colours: bright white on blue, the catalogue's bar black on light blue.
styled 7 | grep -qF "$catalogBar 1   Beta" || fail "the bar on row 7: $(styled 7 | cat -v)"
styled 8 | grep -qF "$catalogBar" && fail "row 8 highlighted before a move"
styled 1 | grep -qF $'\e[97m\e[44m' || fail "text colours: $(styled 1 | cat -v)"

tm send-keys Down
wait_styled 8 "$catalogBar 2   alpha"
styled 7 | grep -qF "$catalogBar" && fail "the bar stayed on row 7"

# Tab to the mission pane: its bar (light green) moves with Down there.
tm send-keys Tab Down
wait_styled 8 "$missionBar 2 "

tm send-keys t
wait_row 2 "Type:  anarchy"
tm send-keys T
wait_row 2 "Type:  normal"

tm send-keys f
tm send-keys -l "mymission"
tm send-keys Enter
wait_row 2 "File:  mymission"

tm send-keys n
tm send-keys -l "Deep Space"
tm send-keys Enter
wait_row 2 "║              Deep Space               ║"
row 2 | grep -qF "Welcome" && fail "the old title stayed"

tm send-keys q
wait_exit
[ "$status" = 0 ] || fail "exit status $status after Q"
expect_restored
echo "ok"
