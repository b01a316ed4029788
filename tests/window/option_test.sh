# msnedit --window: runs msnedit-window beside it with the same arguments,
# and where there is none says which package brings it, with status 2.
# Usage: bash option_test.sh PATH/TO/msnedit INSTALLED-MSNEDIT-WINDOW
set -euo pipefail
bin=$(realpath "$1")
installed=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cp "$bin" "$scratch/msnedit"
cat > "$scratch/msnedit-window" <<'SCRIPT'
#!/bin/sh
printf '%s|' "$0" "$@"
exit 7
SCRIPT
chmod +x "$scratch/msnedit-window"
set +e
out=$("$scratch/msnedit" --window "my mission" -- -odd)
status=$?
set -e
[ "$status" = 7 ] || fail "status $status from the window program's 7"
[ "$out" = "$scratch/msnedit-window|--window|my mission|--|-odd|" ] || fail "ran: $out"

rm "$scratch/msnedit-window"
if [ -e "$installed" ]; then
    echo "skipped the missing program: $installed is installed"
    exit 0
fi
set +e
err=$("$scratch/msnedit" --window demo 2>&1 >/dev/null)
status=$?
set -e
[ "$status" = 2 ] || fail "status $status without msnedit-window"
[[ "$err" == "msnedit: "*"install the package msnedit-window" ]] || fail "message: $err"
echo "option test passed"
