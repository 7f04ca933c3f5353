#!/usr/bin/env bash
# Books too big for the classic layout in a real terminal (tmux, 80 x 25):
# the three corpus novels bound together, and a text of about 3 MB made of
# the novels again and again, a numbered chapter before each copy and a word
# found nowhere else on its last line. Both bind in the large layout; in the
# 3 MB book the section menu lists every chapter, End shows the last line, a
# global search finds the word there, T writes the whole book to a file, and
# after Q the next run resumes at the same place.
#
#   tests/e2e/large_e2e.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_init large "$@"
command -v iconv >/dev/null || { echo "iconv is not installed"; exit 1; }
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
corpus="$source_dir/tests/data/corpus"
novels=("$corpus/alice.txt" "$corpus/christmas_carol.txt" "$corpus/time_machine.txt")

bind() {  # output book, then bindery build's own arguments
  local out=$1
  shift
  "$build/bindery" build "$@" -o "$work/$out" --runtime "$build/bindery-reader" >"$work/$out.bind" 2>&1 ||
    { fail "binding $out: $(cat "$work/$out.bind")"; return 1; }
  grep -q "in the large layout" "$work/$out.bind" || fail "$out is not in the large layout: $(cat "$work/$out.bind")"
}

# Starts a book in a fresh session of its own and waits for `what`.
start() {  # book, what
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x 80 -y 25 "cd '$work' && ./$1; sleep 60"
  wait_for "$2"
}

# Unlike wait_file, which waits for some text, this waits for the whole file:
# until it stops growing.
wait_written() {
  local last=-1 size
  for _ in $(seq 1 100); do
    size=$(stat -c %s "$1" 2>/dev/null || echo -1)
    if [ "$size" -gt 0 ] && [ "$size" = "$last" ]; then return 0; fi
    last=$size
    sleep 0.2
  done
  fail "$1 was never written"
  return 1
}

# Waits for the reader to have saved its place on the way out.
wait_saved() {
  for _ in $(seq 1 100); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  fail "$1 was never written"
  return 1
}

# The status row's line counter as the reader shows it: the bottom line right
# aligned in five columns after "L:", the share read in four more.
counter() {  # bottom line, lines in the book
  printf ' L:%5d%4d%%' "$1" $(((200 * $1 + $2) / (2 * $2)))
}

# --- The three novels --------------------------------------------------------
cat "${novels[@]}" >"$work/novels.txt"
bind novels "$work/novels.txt" --title "Three Novels"
"$build/bindery" text "$work/novels" >"$work/novels.out"
novel_lines=$(wc -l <"$work/novels.out")
start novels "Three Novels"
keys End
wait_for "$(counter "$novel_lines" "$novel_lines")"
[ "$(row 24 | sed 's/ *$//')" = "        $(tail -n 1 "$work/novels.out")" ] ||
  fail "End: row 24 is '$(row 24)', not the last line"
keys q

# --- About 3 MB in 17 chapters -----------------------------------------------
# Six rounds of the three novels would pass the 65,535 lines a book holds.
last_word=zyxquorblat
{
  chapter=0
  for _ in 1 2 3 4 5 6; do
    for novel in "${novels[@]}"; do
      chapter=$((chapter + 1))
      [ "$chapter" -le 17 ] || break
      printf 'CHAPTER %d\n\n' "$chapter"
      cat "$novel"
      printf '\n'
    done
  done
  printf 'The very last word is %s.\n' "$last_word"
} >"$work/big.txt"
size=$(stat -c %s "$work/big.txt")
[ "$size" -gt 3000000 ] || fail "the long text has only $size bytes"
[ "$(grep -c "$last_word" "$work/big.txt")" = 1 ] || fail "$last_word is not unique"
bind big "$work/big.txt" --title "Big Book" --sections '^CHAPTER [0-9]+$'
"$build/bindery" text "$work/big" >"$work/big.out"
lines=$(wc -l <"$work/big.out")
last_line="        $(tail -n 1 "$work/big.out")"

# The section menu comes first, with every chapter.
start big "CHAPTER 17"
menu=$(screen)
for k in $(seq 1 17); do
  grep -qE "CHAPTER $k( |$)" <<<"$menu" || fail "the section menu has no CHAPTER $k"
done
keys Enter
wait_for "§-CHAPTER 1 "

# --- End ---------------------------------------------------------------------
keys End
wait_for "$(counter "$lines" "$lines")"
[ "$(row 24 | sed 's/ *$//')" = "$last_line" ] || fail "End: row 24 is '$(row 24)', not the last line"
wait_for "§-CHAPTER 17 "

# --- Find the word on the last line -------------------------------------------
keys Home
wait_for "$(counter 23 "$lines")"
keys F
wait_for "Text to find:"
keys "$last_word" Enter
wait_for "<G>lobal or <L>ocal search?"
keys G   # a letter answers at once
wait_for "$(counter "$lines" "$lines")"
[ "$(row 12 | sed 's/ *$//')" = "$last_line" ] || fail "the hit is not on row 12: '$(row 12)'"
# Enter repeats the search: nothing follows the last line.
keys Enter
wait_for "- Repeat (global) search unsuccessful -"
wait_for "<F>ind"

# --- The whole book to a file -------------------------------------------------
keys T
wait_for "<W>hole manuscript"
keys W
wait_for "Filename to send to:"
keys "sent.txt" Enter
wait_written "$work/sent.txt"
# The book's text in UTF-8, the margin, two empty lines first and LF ends.
{
  printf '\n\n'
  sed 's/^/        /' "$work/big.out"
} >"$work/expected.txt"
cmp -s "$work/sent.txt" "$work/expected.txt" ||
  fail "sent file differs: $(cmp "$work/sent.txt" "$work/expected.txt" 2>&1 | head -1)"

# --- Quit, then resume at the same place ----------------------------------------
keys M
wait_for "CHAPTER 12"
# The menu opens on the section being read, the last; Home goes to the first.
keys Home Down Down Down Down Down Down Down Down Down Down Down
keys Enter
wait_for "§-CHAPTER 12 "
chapter12=$(grep -n "^ *CHAPTER 12$" "$work/big.out" | cut -d: -f1)
keys PgDn PgDn
place=$(counter $((chapter12 + 66)) "$lines")
wait_for "$place"
top_row=$(row 2)
[ "$(sed 's/ *$//' <<<"$top_row")" = "$(sed -n "$((chapter12 + 44))p" "$work/big.out" | sed 's/^./        &/')" ] ||
  fail "two pages into chapter 12 the top row is '$top_row'"
keys q
wait_saved "$work/big.CFG"
start big "Continue where you left off last time? (Y/N)"
keys y
wait_for "$place"
[ "$(row 2)" = "$top_row" ] || fail "resumed at '$(row 2)', not at '$top_row'"
wait_for "§-CHAPTER 12 "

keys q
e2e_finish
