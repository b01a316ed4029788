# msnedit --window: runs the msnedit-window of msnedit's own directory (where
# the program is, also when started through a link) with the same arguments;
# where there is none it says which package brings it, with status 127, and
# where it cannot be run, why, with status 126.
# Usage: bash option_test.sh PATH/TO/msnedit
set -euo pipefail
bin=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkdir "$scratch/bin" "$scratch/elsewhere"
cp "$bin" "$scratch/bin/msnedit"
cat > "$scratch/bin/msnedit-window" <<'SCRIPT'
#!/bin/sh
printf '%s|' "$0" "$@"
exit 7
SCRIPT
chmod +x "$scratch/bin/msnedit-window"
ln -s "$scratch/bin/msnedit" "$scratch/elsewhere/msnedit"

# run PROGRAM ARGS...: sets out, err and status.
run() {
    set +e
    out=$("$@" 2>"$scratch/err")
    status=$?
    set -e
    err=$(cat "$scratch/err")
}

for program in "$scratch/bin/msnedit" "$scratch/elsewhere/msnedit"; do
    run "$program" --window "my mission" -- -odd
    [ "$status" = 7 ] || fail "$program: status $status from the window program's 7"
    [ "$out" = "$scratch/bin/msnedit-window|--window|my mission|--|-odd|" ] || fail "$program ran: $out"
done

chmod -x "$scratch/bin/msnedit-window"
run "$scratch/bin/msnedit" --window demo
[ "$status" = 126 ] || fail "status $status with a msnedit-window that cannot run"
[ "$err" = "msnedit: cannot start msnedit-window: Permission denied" ] || fail "message: $err"

rm "$scratch/bin/msnedit-window"
run "$scratch/bin/msnedit" --window demo
[ "$status" = 127 ] || fail "status $status without msnedit-window"
[[ "$err" == "msnedit: "*"install the package msnedit-window" ]] || fail "message: $err"
echo "option test passed"
