#!/usr/bin/env bash
# Installs the built program under a scratch prefix, makes the Debian package
# into a scratch directory, unpacks it into a scratch root and checks what a
# user gets from it: the dependencies, the options and the manual page.
# Usage: bash package_test.sh BUILD_DIR
set -euo pipefail

build="$(cd "${1:?usage: package_test.sh BUILD_DIR}" && pwd)"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/msnedit-package-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
  printf 'FAIL: %s\n' "$*" >&2
  failures=$((failures + 1))
}

# Runs the program with no terminal at hand: stdin from /dev/null, stdout and
# stderr into files. Sets rc, out and err.
run() {
  set +e
  "$@" </dev/null >"$scratch/out" 2>"$scratch/err"
  rc=$?
  set -e
  out="$(cat "$scratch/out")"
  err="$(cat "$scratch/err")"
}

# A terminal control sequence in the output would mean the program took the
# terminal over.
check_plain() {
  if grep -q $'\e' "$scratch/out" "$scratch/err"; then fail "$1: escape bytes in the output"; fi
}

echo "== cmake --install"
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
for f in bin/msnedit share/man/man1/msnedit.1 share/doc/msnedit/README.md; do
  [ -f "$scratch/prefix/$f" ] || fail "install: $f missing"
done
[ -x "$scratch/prefix/bin/msnedit" ] || fail "install: bin/msnedit is not executable"

echo "== cpack -G DEB"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out-deb" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
debs=("$scratch"/out-deb/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: expected one .deb, got: ${debs[*]}" >&2; exit 1; }
deb="${debs[0]}"
field() { dpkg-deb -f "$deb" "$1"; }

[ "$(field Package)" = msnedit ] || fail "package name is '$(field Package)'"
[[ "$(field Maintainer)" == *@example.org* ]] || fail "maintainer '$(field Maintainer)' has no example.org address"
[ -n "$(field Description)" ] || fail "no description"
version="$(field Version)"
depends="$(field Depends)"
echo "Version: $version"
echo "Depends: $depends"

dpkg -x "$deb" "$scratch/root"
bin="$scratch/root/usr/bin/msnedit"
man="$scratch/root/usr/share/man/man1/msnedit.1"
for f in "$bin" "$man" "$scratch/root/usr/share/doc/msnedit/README.md"; do
  [ -f "$f" ] || fail "package: ${f#"$scratch/root"} missing"
done

echo "== declared dependencies"
# Every shared library that the packaged binary loads must come from a
# package that it depends on, or it will not start on a clean machine.
owner() {
  local path="$1" real
  real="$(readlink -f "$path")"
  for p in "$path" "/usr$path" "$real" "/usr$real" "${path#/usr}" "${real#/usr}"; do
    dpkg-query -S "$p" 2>/dev/null | head -n1 | cut -d: -f1 && return 0
  done
  return 1
}
declared=" $(printf '%s' "$depends" | sed -E 's/\([^)]*\)//g; s/[,|]/ /g') "
while read -r lib path; do
  pkg="$(owner "$path")" || { fail "no package owns $path ($lib)"; continue; }
  [[ "$declared" == *" $pkg "* ]] || fail "$lib comes from $pkg, which Depends does not name"
done < <(ldd "$bin" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }')

echo "== options of the packaged binary"
run "$bin" --version
[ "$rc" -eq 0 ] || fail "--version exits $rc"
[ "$out" = "msnedit $version" ] || fail "--version prints '$out', the package is $version"
[ -z "$err" ] || fail "--version writes to stderr: $err"
check_plain --version

run "$bin" --help
[ "$rc" -eq 0 ] || fail "--help exits $rc"
[[ "$out" == "Usage: msnedit "* ]] || fail "--help does not begin with the usage line"
[[ "$out" == *"man msnedit"* ]] || fail "--help does not say where the manual is"
[ -z "$err" ] || fail "--help writes to stderr: $err"
check_plain --help

for bad in --bogus "demo --bogus"; do
  # shellcheck disable=SC2086 # the words are meant to split
  run "$bin" $bad
  [ "$rc" -eq 2 ] || fail "'$bad' exits $rc, not 2"
  [ -z "$out" ] || fail "'$bad' writes to stdout: $out"
  [[ "$err" == *"--bogus"* && "$err" == *"Usage: msnedit"* ]] || fail "'$bad' gives no usage on stderr: $err"
  check_plain "$bad"
done

# A full standard output must not pass for success.
set +e
"$bin" --help </dev/null >/dev/full 2>/dev/null
rc=$?
set -e
[ "$rc" -ne 0 ] || fail "--help into a full stdout exits 0"

echo "== the packaged binary in a terminal"
# "--" lets a mission whose name begins with dashes be opened: the packaged
# editor starts in tmux on --odd.msn, shows its title, and Q ends it with 0.
if command -v tmux >/dev/null; then
  socket="$scratch/tmux.socket"
  trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$scratch"' EXIT
  mkdir "$scratch/missions"
  printf 'name = Odd One\r\ntype = anarchy\r\nnum_levels = 1\r\nalpha.rdl\r\n' >"$scratch/missions/--odd.msn"
  cat >"$scratch/start" <<START
cd "$scratch/missions" && env TERM=tmux-256color "$bin" -- --odd
echo \$? >"$scratch/status"
START
  tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 25 "bash $scratch/start"
  tmux -S "$socket" set -g status off >/dev/null
  screen=""
  for _ in $(seq 100); do
    screen="$(tmux -S "$socket" capture-pane -p 2>/dev/null || true)"
    [[ "$screen" == *"Odd One"* ]] && break
    sleep 0.05
  done
  if [[ "$screen" == *"Odd One"* && "$screen" == *"File:  --ODD"* && "$screen" == *"alpha"* ]]; then
    tmux -S "$socket" send-keys q
    for _ in $(seq 100); do
      [ -s "$scratch/status" ] && break
      sleep 0.05
    done
    [ "$(cat "$scratch/status" 2>/dev/null)" = 0 ] || fail "Q did not end the packaged editor with status 0"
  else
    fail "'msnedit -- --odd' did not show --odd.msn: $screen"
  fi
  tmux -S "$socket" kill-server 2>/dev/null || true
else
  fail "tmux is not installed: the packaged binary was not started"
fi

echo "== manual page"
[ "$(sed -n 's/^\.TH MSNEDIT 1 [^ ]* "msnedit \([^"]*\)".*/\1/p' "$man")" = "$version" ] ||
  fail "the manual page's header does not name version $version"
checked=0
if command -v groff >/dev/null; then
  warnings="$(groff -ww -man -Tutf8 "$man" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "groff -ww warns: $warnings"
  checked=1
fi
if command -v mandoc >/dev/null; then
  warnings="$(mandoc -Tlint "$man" 2>&1)" || true
  [ -z "$warnings" ] || fail "mandoc -Tlint warns: $warnings"
  checked=1
fi
[ "$checked" -eq 1 ] || fail "neither groff nor mandoc is installed: the manual page is unchecked"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package test passed"
