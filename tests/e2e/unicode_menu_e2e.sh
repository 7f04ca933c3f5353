#!/usr/bin/env bash
# A Unicode book of 300 sections in three levels, in Polish, French and
# Japanese, in a real terminal: the section menu is one column that scrolls,
# its levels indented and its wide characters whole; End and Enter take the
# view to the last section; the menu opens again on the section being read;
# the info box widens for a line of 76 columns; Q keeps a Unicode book's own
# ConfigFile record, and the next start resumes from it. $1 is the build
# directory.
set -euo pipefail

. "$(dirname "$0")/lib.sh"
e2e_init unicode_menu "$@"

"$build/bindery-make-unicode-book" "$build/bindery-reader" "$work/book"
chmod +x "$work/book"
start_book() {
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x 80 -y 25 "cd '$work' && LANG=C.UTF-8 ./book; echo 'reader ended'; sleep 30"
}
hint='Select with arrow keys, Enter to accept, <C>ancel, Escape or "Q" to quit'

# The first start opens the menu: sections 1 to 18 under the banner, the
# chapters at the list's column, the levels below two and four further in.
start_book
wait_for "$hint"
[[ "$(row 2)" == "█ $(printf '題%.0s' $(seq 38)) █" ]] || fail "the banner of 76 columns: '$(row 2)'"
[[ "$(row 6)" == "│                          Część 1 — Żółć                                      │" ]] ||
  fail "the first chapter: '$(row 6)'"
[[ "$(row 7)" == "│                            第2節 東京の夜                                    │" ]] ||
  fail "a section of the second level: '$(row 7)'"
[[ "$(row 8)" == "│                              Café 3, crème brûlée                            │" ]] ||
  fail "a section of the third level: '$(row 8)'"
grep -qF "▼" <<<"$(row 24)" || fail "no mark of more sections below: '$(row 24)'"
# The bar is black on cyan over the first item, as wide as the widest item.
grep -qF $'\e[30m\e[46mCzęść 1 — Żółć            \e[' <<<"$(colours)" || fail "the bar is not on section 1"

# PgDn twice: the list moves a page at a time, the bar on its row.
keys PgDn PgDn
[[ "$(row 6)" == "│                              Café 37, crème brûlée                           │" ]] ||
  fail "two pages down: '$(row 6)'"
grep -qF "▲" <<<"$(row 5)" || fail "no mark of more sections above: '$(row 5)'"

# End and Enter: the last section, near the end of the book, named on the
# title row.
keys End Enter
wait_for "<M>enu, <I>nfo"
[[ "$(row 1)" == "Pan Tadeusz — 東京物語          §-Café 300, crème brûlée         <M>enu, <I>nfo" ]] ||
  fail "title row: '$(row 1)'"
[[ "$(row 2)" == "        Section 300"* ]] || fail "row 2 is '$(row 2)', not the section's first line"

# Back into a section of the second level; the menu opens on it.
keys -l -- '----'
[[ "$(row 2)" == "        Section 296"* ]] || fail "four sections back: '$(row 2)'"
[[ "$(row 3)" == "        東京の夜は長い、296.1 行目です。Ça va, señor?"* ]] || fail "wide characters in the text: '$(row 3)'"
keys m
wait_for "$hint"
grep -qF $'\e[30m\e[46m  第296節 東京の夜' <<<"$(colours)" || fail "the menu did not open on section 296"
keys c
wait_for "<M>enu, <I>nfo"

# The info box: as wide as the screen for the line of 76 columns (tmux
# leaves out the blank column after the frame).
keys i
wait_for "Adam Mickiewicz"
[[ "$(row 6)" == " ┌$(printf '─%.0s' $(seq 76))┐" ]] || fail "the info box's top: '$(row 6)'"
[[ "$(row 9)" == " │$(printf '情%.0s' $(seq 30))0123456789abcdef│" ]] || fail "the widest info line: '$(row 9)'"
keys x
wait_for "Section 296"

# Q writes the Unicode book's record, and the next start resumes there.
keys q
wait_for "reader ended"
[[ "$(stat -c %s "$work/book.CFG")" == 96 ]] || fail "the ConfigFile is not one 96-byte record"
[[ "$(head -c 5 "$work/book.CFG" | od -An -c | tr -d ' ')" == 'BCFU001' ]] || fail "the record is not tagged BCFU, version 1"
start_book
wait_for "Continue where you left off last time? (Y/N)"
keys y
wait_for "<M>enu, <I>nfo"
[[ "$(row 2)" == "        Section 296"* ]] || fail "did not resume at section 296: '$(row 2)'"

e2e_finish
