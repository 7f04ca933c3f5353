#!/usr/bin/env bash
# The title row in a real terminal (tmux, 80 x 25) on a real novel whose
# chapter names are long: a section label that covers the key hint leaves
# nothing behind when a shorter one replaces it, with the help file found and
# without it.
#
#   tests/e2e/title_row_e2e.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_init title_row "$@"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
novel="$source_dir/tests/data/corpus/alice.txt"

# A title of 30 characters leaves the chapter names little room: the label of
# chapter III runs on over the hint. The classic layout, whose names hold 40
# characters, cuts the longest chapter names at a word.
"$build/bindery" build "$novel" -o "$work/book" --runtime "$build/bindery-reader" --layout classic \
  --sections '^CHAPTER' --title "Alice's Adventures in Wonderla" >/dev/null 2>&1
mkdir "$work/help"
printf 'Help for the title row test\r\n' >"$work/help/HELP.DOC"

expect_title() {  # text of row 1 (tmux leaves out the trailing blanks), what for
  local got want
  got=$(row 1 | sed 's/ *$//')
  want=$(printf '%s' "$1" | sed 's/ *$//')
  [ "$got" = "$want" ] || fail "$2: title row is '$got', expected '$want'"
}

run() {  # PATH for the reader, the title row expected after +, + and -, what for
  # Each run starts without a ConfigFile, so on the section menu.
  rm -f "$work/book.CFG" "$work/ended"
  tmux new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work' && PATH='$1' ./book; echo ended >'$work/ended'; sleep 60"
  wait_for "Select with arrow keys"
  keys Enter
  wait_for "§-CHAPTER I. Down the Rabbit-Hole"
  keys +
  wait_for "§-CHAPTER II. The Pool of Tears"
  keys +
  wait_for "§-CHAPTER III. A Caucus-Race and a Long"
  keys -
  wait_for "§-CHAPTER II. The Pool of Tears"
  expect_title "$2" "$3"
  keys q
  wait_file "$work/ended" ended
  tmux kill-session -t "$session"
}

run /usr/bin:/bin \
  "Alice's Adventures in Wonderla   §-CHAPTER II. The Pool of Tears <M>enu, <I>nfo " "without help"
# With a help file the label space ends at column 59, so even this label
# covers the start of the longer hint, as it does when the bars are drawn whole.
run "$work/help:/usr/bin:/bin" \
  "Alice's Adventures in Wonderla §-CHAPTER II. The Pool of Tears1, <M>enu, <I>nfo " "with help"

e2e_finish
