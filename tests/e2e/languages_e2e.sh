#!/usr/bin/env bash
# Books in every language, read in a real terminal (tmux, 80 x 25): each of
# the eleven texts of tests/data/languages bound into the Unicode layout shows
# on the screen exactly as `bindery text` gives it, every character in its
# cells (wide ones in two); a search typed without accents finds and
# highlights the accented words, a CJK one its wide cells; T writes UTF-8 with
# LF line ends; and a Unicode book of 20 MB binds and reads: End shows its
# last line, a search finds its last word, T sends the whole book.
#
#   tests/e2e/languages_e2e.sh BUILD_DIR
set -uo pipefail  # no -e: a failed check is counted, and the later ones still run
. "$(dirname "$0")/lib.sh"
e2e_init languages "$@"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
data="$source_dir/tests/data/languages"

start() {  # book, what to wait for
  tmux kill-session -t "$session" 2>/dev/null || true
  rm -f "$work"/*.CFG
  tmux new-session -d -s "$session" -x 80 -y 25 "cd '$work' && ./$1; sleep 60"
  wait_for "$2"
}
keys() { tmux send-keys -t "$session" "$@"; }
# The text rows of the screen (2..24), blanks at the end of each taken off.
text_rows() { screen | sed -n '2,24p' | sed 's/[[:space:]]*$//'; }
# Waits until the whole file is there: until it stops growing.
wait_written() {
  local last=-1 size
  for _ in $(seq 1 200); do
    size=$(stat -c %s "$1" 2>/dev/null || echo -1)
    [ "$size" -gt 0 ] && [ "$size" = "$last" ] && return 0
    last=$size
    sleep 0.2
  done
  fail "$1 was never written whole"
}

# 1. Every language: the first screen is the book's text, cell for cell.
for f in "$data"/*.txt; do
  lang=$(basename "$f" .txt)
  "$build/bindery" build "$f" -o "$work/$lang" --runtime "$build/bindery-reader" --title "Book $lang" \
    >"$work/$lang.bind" 2>&1 || { fail "$lang: bind failed: $(cat "$work/$lang.bind")"; continue; }
  grep -q "in the Unicode layout" "$work/$lang.bind" || fail "$lang: not in the Unicode layout: $(cat "$work/$lang.bind")"
  "$build/bindery" text "$work/$lang" | head -23 | sed 's/^/        /; s/[[:space:]]*$//' >"$work/$lang.want"
  start "$lang" "Book $lang"
  sleep 0.3
  text_rows | head -"$(wc -l <"$work/$lang.want")" >"$work/$lang.shown"
  diff -q "$work/$lang.want" "$work/$lang.shown" >/dev/null ||
    { fail "$lang: the screen is not the book's text"; diff "$work/$lang.want" "$work/$lang.shown" | head -6; }
done

# 2. A search typed without accents finds the accented word and paints its
# cells; one in Japanese paints its wide cells.
hit_cells() {  # row: the columns painted in the hit colour (black on cyan)
  tmux capture-pane -p -e -t "$session" | sed -n "${1}p" | grep -o $'\e\\[[0-9;]*46m[^\e]*' | sed 's/\x1b\[[0-9;]*m//g'
}
find_text() {  # text
  keys F
  wait_for "Text to find:"
  keys "$1"
  keys Enter
  wait_for "<G>lobal or <L>ocal search?"
  keys Enter
  sleep 0.4
}
start pl "Book pl"
find_text "Jagiello"
row=$(screen | grep -n "Jagiełło" | head -1 | cut -d: -f1)
[ -n "$row" ] || fail "pl: the line with Jagiełło is not on the screen"
[ "$(hit_cells "$row")" = "Jagiełło" ] || fail "pl: the highlight is '$(hit_cells "$row")', not Jagiełło"
start ja "Book ja"
find_text "本文"
row=$(screen | grep -n "本文" | head -1 | cut -d: -f1)
[ -n "$row" ] && [ "$(hit_cells "$row")" = "本文" ] || fail "ja: the highlight is '$(hit_cells "${row:-1}")', not 本文"

# 3. T writes the book's text in UTF-8 with LF line ends.
keys T
wait_for "<W>hole"
keys W
wait_for "Filename to send to:"
keys "sent-ja.txt" Enter
wait_written "$work/sent-ja.txt"
{ printf '\n\n'; "$build/bindery" text "$work/ja" | sed 's/^/        /'; } >"$work/sent-ja.want"
cmp -s "$work/sent-ja.txt" "$work/sent-ja.want" || fail "ja: the sent file is not the book's text in UTF-8 with LF ends"

# 4. A Unicode book of 20 MB.
sh "$source_dir/bench/unicode_text.sh" >"$work/big.txt"
last_word=$(tail -1 "$work/big.txt" | awk '{print $NF}')
"$build/bindery" build "$work/big.txt" -o "$work/big" --runtime "$build/bindery-reader" \
  --sections '^CHAPTER [0-9]+$' >"$work/big.bind" 2>&1 || fail "20 MB: bind failed: $(cat "$work/big.bind")"
grep -q "in the Unicode layout" "$work/big.bind" || fail "20 MB: not in the Unicode layout: $(cat "$work/big.bind")"
lines=$("$build/bindery" info "$work/big" | sed -n 's/^ *Lines: *\([0-9,]*\) in the book.*/\1/p' | tr -d ,)
[ -n "$lines" ] || fail "20 MB: bindery info names no line count"
start big "Select with arrow keys"
keys Enter
wait_for "CHAPTER 1"
keys End
wait_for "$last_word"
grep -qF " L:$(printf '%8s' "$lines")" <<<"$(screen)" || grep -qF "$lines 100%" <<<"$(screen)" ||
  fail "20 MB: End does not count the last line ($lines)"
keys Home
sleep 0.3
grep -qF "$last_word" <<<"$(screen)" && fail "20 MB: the last word is on the first screen"
find_text "$last_word"
grep -qF "$last_word" <<<"$(screen)" || fail "20 MB: the search for the last word did not show it"
keys T
wait_for "<W>hole"
keys W
wait_for "Filename to send to:"
keys "sent-big.txt" Enter
wait_written "$work/sent-big.txt"
sent_lines=$(($(wc -l <"$work/sent-big.txt") - 2))
[ "$sent_lines" = "$lines" ] || fail "20 MB: T sent $sent_lines lines of $lines"
tail -1 "$work/sent-big.txt" | grep -qF "$last_word" || fail "20 MB: the sent file does not end with the last line"

e2e_finish
