#!/usr/bin/env bash
# An EPUB bound and read in a real terminal (tmux, 80 x 25): the book that
# bindery-make-epub makes of a plain text with three chapters opens on a
# section menu of those chapters, shows its first page, goes to a chapter
# from the menu and names its author in the info box.
#
#   tests/e2e/epub_e2e.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_init epub "$@"

{
  printf 'The Lighthouse Keeper\n\nA short tale told in three chapters.\n\n'
  for chapter in "One: The Storm" "Two: The Ship" "Three: The Morning"; do
    printf 'CHAPTER %s\n\n' "$chapter"
    for p in 1 2 3 4 5 6; do
      printf 'Paragraph %s of chapter %s, long enough to be filled over two lines of the book.\n\n' \
        "$p" "${chapter%%:*}"
    done
  done
} >"$work/tale.txt"
"$build/bindery-make-epub" "$work/tale.txt" "$work/tale.epub" '^CHAPTER ' "The Lighthouse Keeper" "A. Writer"
"$build/bindery" build "$work/tale.epub" -o "$work/book" --runtime "$build/bindery-reader" >"$work/bind.log" 2>&1 ||
  fail "the EPUB did not bind: $(cat "$work/bind.log")"
grep -qF "in the classic layout" "$work/bind.log" || fail "no summary: $(cat "$work/bind.log")"

tmux new-session -d -s "$session" -x 80 -y 25 "cd '$work' && ./book; echo ended >'$work/ended'; sleep 60"
# A book with sections and no ConfigFile opens on its menu.
wait_for "Select with arrow keys"
for chapter in "CHAPTER One: The Storm" "CHAPTER Two: The Ship" "CHAPTER Three: The Morning"; do
  grep -qF "$chapter" <<<"$(screen)" || fail "the section menu does not list '$chapter'"
done
# Cancel: the first page.
keys C
wait_for "<M>enu, <I>nfo"
[[ "$(row 1)" == "The Lighthouse Keeper "* ]] || fail "row 1 is '$(row 1)', not the title"
[[ "$(row 2 | sed 's/^ *//')" == "The Lighthouse Keeper" ]] || fail "row 2 is '$(row 2)', not the first line"
grep -qF "A short tale told in three chapters." <<<"$(screen)" || fail "the first page lacks its second paragraph"
grep -qxF "        Paragraph 1 of chapter One, long enough to be filled over two lines of" <<<"$(screen)" ||
  fail "the first chapter's text is not filled to the width"

# The menu again, the third chapter: it starts at the top of the page, its
# heading ruled off below.
keys m
wait_for "Select with arrow keys"
keys Down Down Enter
wait_for "§-CHAPTER Three: The Morning"
[[ "$(row 2 | sed 's/^ *//')" == "CHAPTER Three: The Morning" ]] || fail "row 2 is '$(row 2)', not the chapter heading"
[[ "$(row 3 | sed 's/^ *//')" == "──────────────────────────" ]] || fail "row 3 is '$(row 3)', not the heading's rule"

keys i
wait_for "Author: A. Writer"
keys Escape
keys q
wait_file "$work/ended" ended

e2e_finish
