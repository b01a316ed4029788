# Control bytes in file names and in a mission file reach the terminal only
# as CP437 glyphs: the raw output holds none of them, and the title stays.
# Under UTF-8 a file name holds a control byte only as its picture (☺ for
# 1, ← for 27, • for 7): a name with a real control code is none of the
# editor's and is not listed.
source "$(dirname "$0")/lib.sh"

# (A name with a ";" would be left out of the catalogue: a mission file cuts it;
# and the lone byte 0x9B, not UTF-8, has no name in the editor under UTF-8.)
touch $'\e]2:PWNED\a.rdl' $'\e[31mRED.rdl' $'b\a\aell.rdl' $'\x9b6n.rdl' $'\e[6n.rdl'
touch '←]2:PICTURE•.rdl' '←[31mGLYPH.rdl' 'b••ELL.rdl'
mission='m←]0;FILE•'
printf 'name = \e[1mT\aitle\e[6n\r\ntype = \e[5mnormal\r\nnum_levels = 2\r\n\e[2Jlvl.rdl\r\n\x9b\x07x.rdl\r\n' > "$mission.msn"
printf '%s' "$mission" > mission.arg

# The editor starts only once its output is being recorded.
tm -f /dev/null new-session -d -x 80 -y 25 \
    "while [ ! -e $scratch/go ]; do sleep 0.01; done; bash $scratch/run.sh \"\$(cat $scratch/mission.arg)\""
tm set -g status off
title=$(tm display -p '#{pane_title}')
tm pipe-pane -O "cat > $scratch/raw.out"
touch go
wait_for "Levels"

for shown in "←]2:PICTURE•" "←[31mGLYPH" "b••ELL" "←[1mT•itle←[6n" "←[5mnormal" "←[2Jlvl" "¢•x" "M←]0;FILE•"; do
    wait_for "$shown"
done

screen | grep -qF "¢6n" && fail "the name that is not UTF-8 is listed"
screen | sed -n "7,25p" | cut -c1-60 | grep -qE "PWNED|RED|ell|←\[6n" && fail "a name with a control code is listed"
tm send-keys q
wait_exit
expect_restored
[ "$(tm display -p '#{pane_title}')" = "$title" ] || fail "the window title changed to $(tm display -p '#{pane_title}')"
tm pipe-pane  # stops the recording
# The editor's own title (OSC 2 ... ST) names the mission with every byte
# as the glyph the screen shows; past it, nothing of a name is a control.
LC_ALL=C grep -qF $'\e]2;m\xe2\x86\x90]0;FILE\xe2\x80\xa2.msn - msnedit\e\\' raw.out ||
    fail "no title of the mission: $(LC_ALL=C grep -ao $'\e]2;[^\e]*' raw.out | od -c | head)"
LC_ALL=C perl -0pe 's/\e\]2;[^\x00-\x1f\x7f]*\e\\//g' raw.out > stripped.out
mv stripped.out raw.out
for bad in $'\a' $'\e]' $'\e[31m' $'\e[6n' $'\e[5m' $'\e[1mT' $'\e[2J' $'\x9b'; do
    if LC_ALL=C grep -qF -- "$bad" raw.out; then
        fail "the terminal received $(printf %q "$bad")"
    fi
done
[ -s raw.out ] || fail "nothing was recorded"
echo "ok"
