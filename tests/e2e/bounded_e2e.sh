#!/usr/bin/env bash
# Manuscripts far too long for the layout asked for are refused at once and
# in little memory: one word of 100 MB, and 30 MB of short lines (one block of
# them, and lines with blank lines between), for the large layout and the
# classic one. Each bind must fail within a few seconds, below 200 MB at its
# peak (GNU time's maximum resident set size), write no book, and say at
# by which line of the manuscript the lines had run out.
#
#   tests/e2e/bounded_e2e.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_init bounded "$@"
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is not installed"; exit 1; }

head -c 100000000 /dev/zero | tr '\0' a >"$work/word.txt"
echo >>"$work/word.txt"
yes 'a short line' | head -c 30000000 >"$work/lines.txt" || true  # yes ends on SIGPIPE
yes $'word\n' | head -c 30000000 >"$work/paragraphs.txt" || true

refused() {  # manuscript, layout, the line the message must name (a pattern)
  local text=$1 layout=$2 line=$3 start end kb
  start=$(date +%s%N)
  if /usr/bin/time -f '%M' -o "$work/peak" "$build/bindery" build "$work/$text" --layout "$layout" \
      -o "$work/book" --runtime "$build/bindery-reader" >"$work/out" 2>&1; then
    fail "$text bound in the $layout layout: $(cat "$work/out")"
    return
  fi
  end=$(date +%s%N)
  kb=$(tail -n 1 "$work/peak")
  [ -e "$work/book" ] && fail "$text ($layout): a book was written"
  grep -qE "^$work/$text:$line: error: the text makes more lines than the book holds" "$work/out" ||
    fail "$text ($layout): not refused for its lines at line $line: $(head -c 400 "$work/out")"
  [ $(((end - start) / 1000000)) -le 5000 ] || fail "$text ($layout): took $(((end - start) / 1000000)) ms"
  [ "$kb" -le 204800 ] || fail "$text ($layout): peak memory $kb KB"
  echo "$text ($layout): refused in $(((end - start) / 1000000)) ms, peak $kb KB"
}

# The word is cut into lines of 255 characters: the first line already makes
# more than either layout holds.
refused word.txt large 1
refused word.txt classic 1
# One block of short lines keeps them one to a line; the first look at the
# text knows only that each takes at least its words' columns, so the
# refusal names a later line than the first the book has no room for.
refused lines.txt large '[0-9]+'
refused lines.txt classic '[0-9]+'

# A paragraph of one word and a blank line make two lines: the large layout
# runs out at a blank line, the classic one at a word.
refused paragraphs.txt large 65536
refused paragraphs.txt classic 16801
# A check says where the book runs out.
"$build/bindery" check "$work/paragraphs.txt" --layout classic --runtime "$build/bindery-reader" >"$work/check" 2>&1 &&
  fail "the check passed: $(cat "$work/check")"
grep -qF "paragraphs.txt: does not fit: more lines than the book holds, from line 16,801 on at the latest" \
  "$work/check" || fail "the check: $(cat "$work/check")"

e2e_finish
