#!/usr/bin/env bash
# A Unicode novel read in a real terminal (tmux) at any width: at 50 x 20
# its paragraphs fill the terminal; resized to 80 x 25 and 200 x 50 the
# words on the top row stay there; quit at 50 columns and started again at
# 120, it resumes at them. At 50 columns Find highlights its hit and a
# marked block goes to a file at the book's own width. $1 is the build
# directory.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_init any-width "$@"

"$build/bindery" build "$(dirname "$0")/../data/corpus/time_machine.txt" -o "$work/novel" --layout unicode >/dev/null

size() { tmux resize-window -t "$session" -x "$1" -y "$2"; sleep 0.5; }
# The first word of the top text row.
top_word() { row 2 | awk '{print $1}'; }
# Whether the top text row holds the word.
top_holds() { row 2 | grep -qF -- " $1"; }

tmux new-session -d -s "$session" -x 50 -y 20 "cd '$work' && ./novel; echo 'reader ended'; sleep 60"
tmux set-option -t "$session" window-size manual
wait_for "<H>elp"
keys PageDown PageDown PageDown PageDown PageDown Down
word=$(top_word)
[ -n "$word" ] || fail "no word on the top row at 50 columns"
# Filled to the terminal: no row is cut at its edge.
if screen | grep -q '»'; then fail "a row is cut at 50 columns"; screen; fi

for wh in "80 25" "200 50" "40 15" "50 20"; do
  # shellcheck disable=SC2086
  size $wh
  top_holds "$word" || { fail "at ${wh% *} columns the top row lost '$word': '$(row 2)'"; }
done

# Find at 50 columns: the hit shows in the hit colour (black on cyan).
keys f
keys -l "Psychologist"
keys Enter
keys g
sleep 0.5
colours | grep -q $'\e\\[30m\e\\[46mPsychologist' || fail "no highlighted hit at 50 columns"

# A block marked at 50 columns, sent to a file: whole stored lines of the
# book's own width (70 columns), holding the marked words.
keys b Down Down
marked=$(row 19 | awk '{print $2}')
keys t m
keys -l "$work/block.txt"
keys Enter
wait_file "$work/block.txt" "$marked"
awk 'length($0) > 55 { long = 1 } END { exit !long }' "$work/block.txt" || fail "the block was not sent at the book's width"
keys b

# Quit at 50 columns, start again at 120: the same words on top.
keys Home PageDown PageDown PageDown
word=$(top_word)
keys q
sleep 0.3
screen | grep -q "Quit" && keys y
wait_for "reader ended"
tmux kill-session -t "$session"
tmux new-session -d -s "$session" -x 120 -y 30 "cd '$work' && ./novel; echo 'reader ended'; sleep 60"
tmux set-option -t "$session" window-size manual
wait_for "Continue where you left off"
keys y
sleep 0.3
top_holds "$word" || fail "at 120 columns the next run did not resume at '$word': '$(row 2)'"
keys q
screen | grep -q "Quit" && keys y
wait_for "reader ended"

e2e_finish
