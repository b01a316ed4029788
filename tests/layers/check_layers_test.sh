#!/usr/bin/env bash
# tools/check-layers itself: silent on the tree as it stands, and failing,
# naming the file, on each wrong arrow planted in a copy of it and on a
# source file that no CMake file builds.
# Usage: check_layers_test.sh TOP
set -euo pipefail
top=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

copy() {
  rm -rf "$scratch/tree"
  mkdir "$scratch/tree"
  (cd "$top" && tar cf - CMakeLists.txt cmake core screen mission mouse console files tests fuzz bench) |
    (cd "$scratch/tree" && tar xf -)
}

copy
if ! out=$("$top/tools/check-layers" "$scratch/tree" 2>&1); then
  printf 'the tree as it stands fails the check:\n%s\n' "$out" >&2
  exit 1
fi

failures=0
# plant FILE LINE WHAT: the check must fail on the copy with LINE added to
# FILE, naming FILE.
plant() {
  local file="$1" line="$2" what="$3" out
  copy
  printf '%s\n' "$line" >>"$scratch/tree/$file"
  if out=$("$top/tools/check-layers" "$scratch/tree" 2>&1); then
    echo "FAIL: not caught: $what ($file: $line)" >&2
    failures=$((failures + 1))
  elif ! grep -q "^$file" <<<"$out"; then
    printf 'FAIL: %s: the message does not name %s:\n%s\n' "$what" "$file" "$out" >&2
    failures=$((failures + 1))
  else
    echo "caught: $what: $out"
  fi
}

plant files/common.cpp '#include "screen/screen.h"' "the file layer reaching the screen"
plant files/posix.cpp '#include "console/console.h"' "the file layer reaching the console's seam"
plant files/names.cpp '#include "mission/mission.h"' "the file layer reaching the mission"
plant console/display.cpp '#include "core/editor_state.h"' "the console reading the editor"
plant console/process_posix.cpp '#include "files/files.h"' "the process layer reaching the file layer"
plant console/utf8.cpp '#include "console/console.h"' "the bottom of the console reaching its seam"
plant console/headless/headless.cpp '#include "mission/mission.h"' "a back end including an editor header"
plant console/window/window.cpp '#include "screen/screen.h"' "the window including an editor header"
plant console/terminal/terminal.cpp '#include "console/window/window.h"' "one back end including another"
plant core/startup.cpp '#include "console/terminal/terminal.h"' "the editor including a back end"
plant mouse/poll_mouse.cpp '#include "console/headless/headless.h"' "an editor part including a back end"
plant screen/panes.cpp '#include "core/core.h"' "the screen reaching the editor above it"
plant mission/reader.cpp '#  include "core/options.h"' "an include spelt with blanks"
plant mission/writer.cpp '#include "screen/screen.h"' "the mission format reaching the screen"
plant console/stray.cpp '// built by no CMake file' "a source file left out of the build"

[ "$failures" = 0 ]
