#!/usr/bin/env bash
# Reads a bound book in a real terminal (tmux, 80 x 25): the first page, the
# bars cell for cell and in colour, PgDn, End, Home, a bookmark, Q; then the
# ConfigFile, and the next start resuming at the same page and offset.
#
#   tests/e2e/reader_e2e.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_init reader "$@"

# A book of 200 short numbered lines, one stored line each.
for i in $(seq 1 200); do echo "Line $i"; done >"$work/book.txt"
"$build/bindery" build "$work/book.txt" -o "$work/book" --runtime "$build/bindery-reader" \
  --keep-lines --title "E2E Book" >/dev/null

expect_row() {  # row number, exact text (trailing blanks are not compared)
  local got want
  got=$(row "$1" | sed 's/ *$//')
  want=$(printf '%s' "$2" | sed 's/ *$//')
  [ "$got" = "$want" ] || fail "row $1: expected '$want', got '$got'"
}
start() {
  rm -f "$work/exit"
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work' && ./book; echo \$? >'$work/exit'; sleep 60"
}
wait_exit() {
  for _ in $(seq 1 100); do
    [ -s "$work/exit" ] && return 0
    sleep 0.1
  done
  fail "the reader did not end"
  return 1
}

# --- First run ------------------------------------------------------------
start
wait_for "Line 1"
title="E2E Book$(printf '%*s' 56 '') <H>elp, <I>nfo "
status=" L:   23  12% ↑/↓, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint, <T>o file, <Q>uit "
expect_row 1 "$title"
expect_row 25 "$status"
expect_row 2 "        Line 1"
expect_row 24 "        Line 23"

# Colours: the bars black on light grey, the text light grey on black.
coloured=$(tmux capture-pane -p -e -t "$session")
bar_line=$(echo "$coloured" | sed -n 1p)
text_line=$(echo "$coloured" | sed -n 2p)
echo "$bar_line" | grep -qE $'\e\\[[0-9;]*(30|38;5;0)[;m]' || fail "title row is not black text: $(printf %q "$bar_line")"
echo "$bar_line" | grep -qE $'\e\\[[0-9;]*(47|48;5;7)[;m]' || fail "title row is not on light grey: $(printf %q "$bar_line")"
echo "$text_line" | grep -qE $'(47|48;5;7)[;m]' && fail "text row has a grey background: $(printf %q "$text_line")"

keys PageDown
wait_for "Line 45"
expect_row 2 "        Line 23"
expect_row 25 " L:   45  23% ↑/↓, PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint, <T>o file, <Q>uit"

keys End
wait_for "Line 200"
expect_row 2 "        Line 178"
expect_row 24 "        Line 200"
[ "$(row 25 | cut -c1-14)" = " L:  200 100% " ] || fail "counter at the end: '$(row 25)'"

keys Home
wait_for " L:   23  12%"
expect_row 2 "        Line 1"

# A bookmark at line 23, shifted by one tab; away; back with Ctrl-S.
keys PageDown Tab s Home
wait_for " L:   23  12%"
expect_row 2 "«ine 1"  # Home keeps the horizontal offset
keys C-s
wait_for " L:   45  23%"
expect_row 2 "«ine 23"
expect_row 3 "«ine 24"

keys q
wait_exit
[ "$(cat "$work/exit")" = 0 ] || fail "exit code $(cat "$work/exit")"

cfg="$work/book.CFG"
if [ -f "$cfg" ]; then
  size=$(stat -c %s "$cfg")
  [ "$size" = 69 ] || fail "ConfigFile is $size bytes"
  count=$(od -An -tu1 -j1 -N1 "$cfg" | tr -d ' ')
  [ "$count" = 10 ] || fail "ConfigFile byte 1 is $count"
else
  fail "no ConfigFile beside the book"
fi

# --- Second run: the question, and Y returns to the same page and offset ----
start
wait_for "Continue where you left off last time? (Y/N)"
[ "$(row 12 | sed 's/^ *//; s/ *$//')" = "Continue where you left off last time? (Y/N)" ] ||
  fail "question not on row 12: '$(row 12)'"
keys y
wait_for " L:   45  23%"
expect_row 2 "«ine 23"
expect_row 24 "«ine 45"
keys q
wait_exit

# --- An invalid colour argument: the message on standard error, status 2 ----
out=$("$work/book" 19 </dev/null 2>&1 >/dev/null) && code=0 || code=$?
[ "$code" = 2 ] || fail "colour 19: exit code $code"
[ "$out" = "book: Valid colours 0..18" ] || fail "colour 19: message '$out'"

e2e_finish
