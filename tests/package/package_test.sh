#!/usr/bin/env bash
# Installs the built programs under a scratch prefix, makes the Debian
# packages into a scratch directory, unpacks each into a scratch root and
# checks what a user gets from it: lintian's verdict, the copyright, the
# dependencies, the manual pages, and the terminal program's options.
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
for f in bin/msnedit share/man/man1/msnedit.1.gz share/doc/msnedit/README.md share/doc/msnedit/LICENSE; do
  [ -f "$scratch/prefix/$f" ] || fail "install: $f missing"
done
[ -x "$scratch/prefix/bin/msnedit" ] || fail "install: bin/msnedit is not executable"
# Debian's own files are for the package alone.
for f in share/doc/msnedit/copyright share/doc/msnedit/changelog.Debian.gz share/lintian; do
  [ ! -e "$scratch/prefix/$f" ] || fail "install: $f is installed outside the package"
done

echo "== cpack -G DEB"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out-deb" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
debs=("$scratch"/out-deb/*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: cpack made no .deb" >&2; exit 1; }

# Where the package that owns a library file is found, if any.
owner() {
  local path="$1" real
  real="$(readlink -f "$path")"
  for p in "$path" "/usr$path" "$real" "/usr$real" "${path#/usr}" "${real#/usr}"; do
    dpkg-query -S "$p" 2>/dev/null | head -n1 | cut -d: -f1 && return 0
  done
  return 1
}

# What every package of the build must be: named as Debian names them,
# described, licensed, with a changelog, gzipped and clean manual pages, its
# dependencies declared, and nothing for lintian to object to.
check_package() {
  local deb="$1" name version arch root f line description
  name="$(dpkg-deb -f "$deb" Package)"
  version="$(dpkg-deb -f "$deb" Version)"
  arch="$(dpkg-deb -f "$deb" Architecture)"
  echo "== package $name $version ($arch): $(dpkg-deb -f "$deb" Depends)"
  [ "$(basename "$deb")" = "${name}_${version}_${arch}.deb" ] || fail "$name: file name $(basename "$deb")"
  [[ "$(dpkg-deb -f "$deb" Maintainer)" == *@example.org* ]] || fail "$name: maintainer has no example.org address"
  description="$(dpkg-deb -f "$deb" Description)"
  [ "$(printf '%s\n' "$description" | wc -l)" -ge 2 ] || fail "$name: no long description"
  while IFS= read -r line; do
    [ "${#line}" -le 80 ] || fail "$name: description line longer than 80 characters: $line"
  done <<<"$description"

  root="$scratch/root-$name"
  dpkg -x "$deb" "$root"
  f="$root/usr/share/doc/$name/copyright"
  if [ -f "$f" ]; then
    head -n1 "$f" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
      fail "$name: copyright is not machine-readable"
    grep -q '^Copyright: .*the msnedit developers$' "$f" || fail "$name: copyright does not name the msnedit developers"
    grep -q '^ Permission is hereby granted, free of charge' "$f" || fail "$name: copyright lacks the licence's text"
    # What carries the window carries its glyphs: the font named with its
    # author, its source and its licence, whose text is there too.
    if [ -e "$root/usr/bin/msnedit-window" ]; then
      grep -q '^Files: .*generated/rom_font.cpp' "$f" || fail "$name: copyright has no stanza for the glyphs"
      grep -q '^Copyright: .*VileR$' "$f" || fail "$name: copyright does not name the font's author"
      grep -q 'Px_IBM_EGA8.ttf' "$f" || fail "$name: copyright does not name the font"
      grep -q 'https://int10h.org/oldschool-pc-fonts/' "$f" || fail "$name: copyright does not say where the font is from"
      grep -q '^ Changed: ' "$f" || fail "$name: copyright does not say how the font was changed"
      grep -qx 'License: CC-BY-SA-4.0' "$f" || fail "$name: copyright lacks the font licence's paragraph"
      grep -q '^ Creative Commons Attribution-ShareAlike 4.0 International Public$' "$f" ||
        fail "$name: copyright lacks the text of the font's licence"
      grep -q '^ *including for purposes of Section 3(b); and$' "$f" ||
        fail "$name: the font licence's text is not whole (its semicolons?)"
    fi
  else
    fail "$name: no /usr/share/doc/$name/copyright"
  fi
  f="$root/usr/share/doc/$name/changelog.Debian.gz"
  if [ -f "$f" ]; then
    [[ "$(gzip -dc "$f" | head -n1)" == "$name ($version) "* ]] || fail "$name: changelog does not begin with $version"
  else
    fail "$name: no changelog.Debian.gz"
  fi

  while IFS= read -r -d '' f; do
    [[ "$f" == *.gz ]] || { fail "$name: manual page ${f#"$root"} is not gzipped"; continue; }
    gzip -dc "$f" >"$scratch/page"
    grep -q '@[A-Z_]*@' "$scratch/page" && fail "${f#"$root"}: a placeholder is left: $(grep -o '@[A-Z_]*@' "$scratch/page" | head -1)"
    [ "$(grep -c '^\.TH' "$scratch/page")" = 1 ] || fail "${f#"$root"}: not one .TH header"
    if command -v groff >/dev/null; then
      warnings="$(groff -ww -man -Tutf8 "$scratch/page" 2>&1 >/dev/null)"
      [ -z "$warnings" ] || fail "${f#"$root"}: groff -ww warns: $warnings"
    fi
    if command -v mandoc >/dev/null; then
      warnings="$(mandoc -Tlint "$scratch/page" 2>&1)" || true
      [ -z "$warnings" ] || fail "${f#"$root"}: mandoc -Tlint warns: $warnings"
    fi
  done < <(find "$root/usr/share/man" -type f -print0 2>/dev/null)

  # Every shared library that a packaged program names (those libraries
  # bring their own dependencies) must come from a package that it depends
  # on, or the program will not start on a clean machine.
  local declared lib path pkg needed
  declared=" $(dpkg-deb -f "$deb" Depends | sed -E 's/\([^)]*\)//g; s/[,|]/ /g') "
  for f in "$root"/usr/bin/*; do
    needed=" $(objdump -p "$f" | awk '$1 == "NEEDED" { print $2 }' | tr '\n' ' ') "
    while read -r lib path; do
      [[ "$needed" == *" $lib "* ]] || continue
      pkg="$(owner "$path")" || { fail "$name: no package owns $path ($lib)"; continue; }
      [[ "$declared" == *" $pkg "* ]] || fail "$name: $lib comes from $pkg, which Depends does not name"
    done < <(ldd "$f" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }')
  done

  # Errors and warnings fail. Each override the package keeps is shown, and
  # must be one line with its reason on the line above.
  if command -v lintian >/dev/null; then
    lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 ||
      fail "$name: lintian: $(grep -v '^running with root' "$scratch/lintian.log")"
  else
    fail "lintian is not installed: $name is unchecked"
  fi
  f="$root/usr/share/lintian/overrides/$name"
  if [ -f "$f" ]; then
    awk -v pkg="$name" 'previous !~ /^# ./ && $0 !~ /^#/ { print "override without its reason: " $0; bad = 1 }
                        $0 !~ /^#/ && $1 != pkg ":" { print "override of another package: " $0; bad = 1 }
                        { previous = $0 } END { exit bad }' "$f" >"$scratch/overrides.log" ||
      fail "$name: $(cat "$scratch/overrides.log")"
    sed 's/^/  lintian override: /' "$f"
  fi
}
for deb in "${debs[@]}"; do check_package "$deb"; done

# The terminal program's own package.
deb="$(ls "$scratch"/out-deb/msnedit_*.deb 2>/dev/null || true)"
[ -f "$deb" ] || { echo "FAIL: no package msnedit among: ${debs[*]}" >&2; exit 1; }
version="$(dpkg-deb -f "$deb" Version)"
version="${version%-*}"
bin="$scratch/root-msnedit/usr/bin/msnedit"
man="$scratch/root-msnedit/usr/share/man/man1/msnedit.1.gz"
for f in "$bin" "$man" "$scratch/root-msnedit/usr/share/doc/msnedit/README.md"; do
  [ -f "$f" ] || fail "package: ${f#"$scratch/root-msnedit"} missing"
done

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
  # The whole screen, not its first rows: it may be caught half drawn.
  screen=""
  deadline=$((SECONDS + 20))
  until [[ "$screen" == *"Odd One"* && "$screen" == *"File:  --ODD"* && "$screen" == *"alpha"* ]] ||
    [ $SECONDS -ge $deadline ]; do
    sleep 0.05
    screen="$(tmux -S "$socket" capture-pane -p 2>/dev/null || true)"
  done
  if [[ "$screen" == *"Odd One"* && "$screen" == *"File:  --ODD"* && "$screen" == *"alpha"* ]]; then
    tmux -S "$socket" send-keys q
    deadline=$((SECONDS + 20))
    until [ -s "$scratch/status" ] || [ $SECONDS -ge $deadline ]; do sleep 0.05; done
    [ "$(cat "$scratch/status" 2>/dev/null)" = 0 ] || fail "Q did not end the packaged editor with status 0"
  else
    fail "'msnedit -- --odd' did not show --odd.msn: $screen"
  fi
  tmux -S "$socket" kill-server 2>/dev/null || true
else
  fail "tmux is not installed: the packaged binary was not started"
fi

echo "== manual page"
[ "$(gzip -dc "$man" | sed -n 's/^\.TH MSNEDIT 1 [^ ]* "msnedit \([^"]*\)".*/\1/p')" = "$version" ] ||
  fail "the manual page's header does not name version $version"
command -v groff >/dev/null || command -v mandoc >/dev/null ||
  fail "neither groff nor mandoc is installed: the manual page is unchecked"
# The terminal's page says which terminal types report the mouse.
grep -q 'vt100' <<<"$(gzip -dc "$man")" && grep -q 'xterm\\-256color' <<<"$(gzip -dc "$man")" ||
  fail "the manual page does not say which terminal types report the mouse"
# The source is a template, never a page that reads as one by itself.
[ ! -e "$(dirname "$0")/../../doc/msnedit.1" ] || fail "doc/msnedit.1 is a page with placeholders; the source is msnedit.1.in"

# (A grep -q at the end of a pipe may end before the command writing to it,
# which pipefail then counts as a failure: the text is handed over whole.)
# The window's package, where the build made one: its menu entry, the MIME
# type of mission files that the entry opens, an icon at every menu size,
# and a manual page of its own with the whole reference.
wdeb="$(ls "$scratch"/out-deb/msnedit-window_*.deb 2>/dev/null || true)"
if [ -f "$wdeb" ]; then
  echo "== the window's package"
  wroot="$scratch/root-msnedit-window"
  entry="$wroot/usr/share/applications/msnedit-window.desktop"
  if command -v desktop-file-validate >/dev/null; then
    warnings="$(desktop-file-validate "$entry" 2>&1)" || fail "desktop-file-validate: $warnings"
    [ -z "$warnings" ] || fail "desktop-file-validate: $warnings"
  else
    fail "desktop-file-validate is not installed: the menu entry is unchecked"
  fi
  grep -qx 'Exec=msnedit-window %f' "$entry" || fail "the entry's Exec line: $(grep '^Exec' "$entry")"
  mime="$wroot/usr/share/mime/packages/msnedit-window.xml"
  type="$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$mime" 2>/dev/null)"
  [ -n "$type" ] || fail "no MIME type in $mime"
  grep -qx "MimeType=$type;" "$entry" || fail "the entry does not open $type"
  # The type as a file manager learns it: the package's file in a database
  # of its own, and a mission file in any letter case found as that type.
  if command -v update-mime-database >/dev/null; then
    mkdir -p "$scratch/mime/packages"
    cp "$mime" "$scratch/mime/packages/"
    update-mime-database "$scratch/mime" >/dev/null 2>&1 || fail "update-mime-database refuses $mime"
    grep -q "^[0-9]*:$type:\*\.msn$" "$scratch/mime/globs2" ||
      fail "not a glob for *.msn in any letter case: $(cat "$scratch/mime/globs2")"
  else
    fail "update-mime-database is not installed: the MIME file is unchecked"
  fi
  # A mission file's icon as a file manager finds it: the type that
  # xdg-mime gives a mission file (through the shared MIME database, as
  # GNOME's does), and that type's icon in the hicolor theme as GTK looks it
  # up, among the package's files (the theme's index is the system's).
  if command -v xdg-mime >/dev/null && command -v gio >/dev/null && /usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0")' 2>/dev/null; then
    mkdir -p "$scratch/files"
    printf 'name = M\r\nnum_levels = 0\r\n' >"$scratch/files/Some.MSN"
    found="$(XDG_DATA_HOME="$scratch/nothing" XDG_DATA_DIRS="$scratch" XDG_CURRENT_DESKTOP=GNOME \
             xdg-mime query filetype "$scratch/files/Some.MSN")"
    [ "$found" = "$type" ] || fail "xdg-mime gives a mission file the type '$found', not $type"
    icon_name="$(grep "^$type:" "$scratch/mime/icons" | cut -d: -f2)"
    [ "$icon_name" = "${type/\//-}" ] || fail "the MIME file names the icon '$icon_name'"
    for size in 16 24 32 48 64 128 256; do
      looked_up="$(XDG_DATA_HOME="$scratch/nothing" XDG_DATA_DIRS="$scratch" \
                   /usr/bin/python3 - "$wroot/usr/share/icons" "$type" "$size" <<'LOOKUP'
import sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gio, Gtk
theme = Gtk.IconTheme()
# The theme's index is the system's (hicolor-icon-theme), its files the package's.
theme.set_search_path([sys.argv[1], "/usr/share/icons"])
theme.set_custom_theme("hicolor")
info = theme.lookup_by_gicon(Gio.content_type_get_icon(sys.argv[2]), int(sys.argv[3]), Gtk.IconLookupFlags.FORCE_SIZE)
print(info.get_filename() if info else "")
LOOKUP
)"
      [ "$looked_up" = "$wroot/usr/share/icons/hicolor/${size}x${size}/mimetypes/$icon_name.png" ] ||
        fail "the $size-pixel icon of $type: GTK finds '$looked_up'"
    done
  else
    fail "xdg-mime, gio or GTK's introspection is not installed: the mission file's icon is unchecked"
  fi
  for size in 16 24 32 48 64 128 256; do
    icon="$wroot/usr/share/icons/hicolor/${size}x${size}/apps/msnedit-window.png"
    [ -f "$icon" ] || { fail "no icon of $size pixels"; continue; }
    read -r w h < <(od -An -tu1 -j16 -N8 "$icon" | awk '{ print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }')
    [ "$w x $h" = "$size x $size" ] || fail "the $size-pixel icon is $w x $h"
  done
  # Each package suggests the other: the same editor, in a terminal or a window.
  [ "$(dpkg-deb -f "$wdeb" Suggests)" = msnedit ] || fail "msnedit-window suggests '$(dpkg-deb -f "$wdeb" Suggests)'"
  [ "$(dpkg-deb -f "$deb" Suggests)" = msnedit-window ] || fail "msnedit suggests '$(dpkg-deb -f "$deb" Suggests)'"
  grep -q "same mission file editor as msnedit" <<<"$(dpkg-deb -f "$wdeb" Description)" ||
    fail "the window's description does not say it is the same editor"
  wman="$wroot/usr/share/man/man1/msnedit-window.1.gz"
  for section in KEYS MOUSE FILES "EXIT STATUS" EXAMPLES CAVEATS; do
    grep -qx "\.SH \"*$section\"*" <<<"$(gzip -dc "$wman")" || fail "the window's manual page lacks $section"
  done
  grep -q '^\.so' <<<"$(gzip -dc "$wman")" && fail "the window's manual page includes another page"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package test passed"
