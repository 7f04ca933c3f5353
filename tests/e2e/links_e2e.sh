#!/usr/bin/env bash
# Links and notes in a real terminal: a Markdown book and an EPUB with
# cross-references and notes, bound into the Unicode layout. > chooses a
# link (drawn in the hit colour), Enter follows it, Backspace comes back to
# the same top row; a note opens in a box and Esc closes it with the place
# unmoved; an address outside the book is shown, not opened; at 44
# columns, where the text is filled again, a click on a link follows it.
#
#   tests/e2e/links_e2e.sh BUILD_DIR
set -uo pipefail  # no -e: a failed check is counted, and the later ones still run
. "$(dirname "$0")/lib.sh"
e2e_init links "$@"
data="$(dirname "$0")/../data/links"

open_book() {  # manuscript, book name
  "$build/bindery" build "$data/$1" -o "$work/$2" --layout unicode --runtime "$build/bindery-reader" >/dev/null ||
    { fail "$1 did not bind"; return 1; }
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x 80 -y 25 "'$work/$2'; sleep 60"
}

# The chosen link stands in the hit colour: black on cyan in the first scheme.
chosen_is() {
  colours | grep -qF -- $'\e[30m\e[46m'"$1" || { fail "'$1' is not drawn as the chosen link"; colours | cat -v; }
}

# --- Markdown ------------------------------------------------------------
open_book guide.md guide
wait_for "Setting up" && keys Enter && wait_for "Read the project's page"
keys '>'
chosen_is "Setting up"
keys Enter
wait_for "Before anything else" && [ "$(row 2)" = "        Setting up" ] || fail "the link did not lead to its heading: $(row 2)"
top=$(row 2)
# The note's reference, then the link to the next chapter.
keys '>' && chosen_is "[install]" && keys Enter
wait_for "The tool needs nothing but a terminal."
[ "$(row 2)" = "$top" ] || fail "opening the note moved the place"
keys Escape
sleep 0.3
screen | grep -qF "The tool needs nothing but a terminal" && fail "Esc left the note's box open"
keys '>' && chosen_is "Using it" && keys Enter
wait_for "Open a book and read." && [ "$(row 2)" = "        Using it" ] || fail "the second link went astray: $(row 2)"
keys BSpace
sleep 0.3
[ "$(row 2)" = "$top" ] || fail "Backspace did not come back to the same top row: $(row 2)"
keys Home && keys '<' '<' '<'
chosen_is "the site"
keys Enter
wait_for "Outside the book: https://example.org/guide"
keys x && keys q

# --- A click on a link, at 44 columns (the text filled again) ----------------
open_book guide.md clicked
tmux resize-window -t "$session" -x 44 -y 18 2>/dev/null || true
tmux set-option -t "$session" window-size manual >/dev/null
tmux resize-window -t "$session" -x 44 -y 18
wait_for "Setting up" && keys Enter && wait_for "Read the project's page"
keys PageDown
# The SGR report of a press and release of the left button on the link's
# first letter.
click_row=$(screen | grep -n "Using it" | head -1 | cut -d: -f1)
click_col=$(screen | sed -n "${click_row}p" | awk '{print index($0, "Using")}')
if [ -n "$click_row" ] && [ "$click_col" -gt 0 ]; then
  # shellcheck disable=SC2046
  tmux send-keys -t "$session" -H $(printf '\e[<0;%d;%dM\e[<0;%d;%dm' "$click_col" "$click_row" "$click_col" "$click_row" | od -An -tx1)
  wait_for "Open a book and read." && [ "$(row 2)" = "    Using it" ] || fail "the click on the link went astray: $(row 2)"
else
  fail "no 'Using it' on the screen at 44 columns"; screen
fi
keys q

# --- EPUB ----------------------------------------------------------------
open_book guide.epub linked
wait_for "The first chapter" && keys Enter && wait_for "This chapter points ahead"
keys '>' && chosen_is "the second part of chapter two" && keys Enter
wait_for "Here the second part begins." && [ "$(row 2)" = "        Its second part" ] ||
  fail "the EPUB link did not lead to its element: $(row 2)"
keys BSpace
sleep 0.3
[ "$(row 2)" = "        The first chapter" ] || fail "Backspace did not come back in the EPUB: $(row 2)"
keys '>' '>' '>' && chosen_is "[1]" && keys Enter
wait_for "1. The first note, which runs over more than one line"
keys Escape && keys q

e2e_finish
