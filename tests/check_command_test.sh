# msnedit --check as a shell or CI runs it: without a terminal (no TERM, no
# controlling terminal, input from /dev/null), findings on standard output,
# the exit status 0, 1 or 2; the window program refuses the option.
# Usage: bash check_command_test.sh PATH/TO/msnedit [PATH/TO/msnedit-window]
set -euo pipefail
bin=$(realpath "$1")
window=${2:+$(realpath "$2")}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
cd "$scratch"

# run ARGS...: the program without a terminal; sets out, err and status.
run() {
    set +e
    out=$(env -u TERM setsid -w timeout 20 "$@" </dev/null 2>"$scratch/err")
    status=$?
    set -e
    err=$(cat "$scratch/err")
}

touch castle.rdl
printf 'name = Good\r\ntype = normal\r\nnum_levels = 1\r\ncastle.rdl\r\n;comment\r\n' >good.msn
printf 'name = Bad\r\ntype = normal\r\nnum_levels = 1\r\nmoat.rdl\r\n' >bad.msn
printf 'name = Long\r\ntype = normal\r\nnum_levels = 1\r\ncastle.rdl\r\n' >longmissionname.msn

run "$bin" --check good.msn
[ "$status" = 0 ] && [ -z "$out" ] && [ -z "$err" ] || fail "clean: status $status, out '$out', err '$err'"

run "$bin" --check good.msn bad.msn
[ "$status" = 1 ] || fail "an error: status $status"
[ "$out" = "bad.msn:4: error: level 1 (moat) has no file moat.rdl in the mission's folder" ] || fail "out: $out"
[ -z "$err" ] || fail "err: $err"

warning="longmissionname.msn:0: warning: the mission's file name longmissionname.msn is not a DOS file name"
run "$bin" --check longmissionname.msn
[ "$status" = 0 ] && [[ "$out" == "$warning"* ]] || fail "a warning: status $status, out '$out'"
run "$bin" --check --strict longmissionname.msn
[ "$status" = 1 ] && [[ "$out" == "$warning"* ]] || fail "a warning, strict: status $status, out '$out'"

run "$bin" --check
[ "$status" = 2 ] && [ -z "$out" ] || fail "no FILE: status $status, out '$out'"
[[ "$err" == "msnedit: --check needs at least one FILE"*"Try 'msnedit --help'"* ]] || fail "no FILE: $err"

# Findings that cannot be written are no success.
set +e
env -u TERM "$bin" --check bad.msn >/dev/full 2>"$scratch/err"
status=$?
set -e
[ "$status" = 1 ] && grep -q "write error on standard output" "$scratch/err" || fail "full output: status $status"

if [ -n "$window" ]; then
    run "$window" --check good.msn
    [ "$status" = 2 ] && [ -z "$out" ] || fail "window program: status $status, out '$out'"
    [[ "$err" == *"--check is an option of msnedit, the terminal program"* ]] || fail "window program: $err"
fi
echo "check command test passed"
