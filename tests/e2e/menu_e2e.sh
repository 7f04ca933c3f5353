#!/usr/bin/env bash
# The sample book's section menu in a real terminal: it opens at the first
# start, Enter shows the chosen section's first line at the top, Esc brings
# the menu back, Q in the menu quits and the next start opens the menu again
# without the resume question (which a quit from the text does ask). H shows
# the HELP.DOC found along PATH. $1 is the build directory.
set -euo pipefail

. "$(dirname "$0")/lib.sh"
e2e_init menu "$@"

# Waits until the program has ended (the pane runs a shell 'echo' after it).
wait_for_exit() {
  wait_for "reader ended"
}

trim() { sed -e 's/^ *//' -e 's/ *$//'; }

# The copy lives in the temporary directory, so its ConfigFile lands there.
cp "$build/manual" "$work/manual"
start_book() {
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work' && PATH='$build':\"\$PATH\" ./manual; echo 'reader ended'; sleep 30"
}

hint='Select with arrow keys, Enter to accept, <C>ancel, Escape or "Q" to quit'
question='Continue where you left off last time? (Y/N)'

# What the third section should show on its first row.
start3=$("$build/bindery" info "$work/manual" | awk '$1 == 3 && $2 == "line" && !found { print $3; found = 1 }')
[[ -n "$start3" ]] || fail "the sample book has fewer than three sections"
first3=$("$build/bindery" text "$work/manual" | sed -n "${start3}p" | trim)
[[ -n "$first3" ]] || fail "section 3 starts with a blank line; pick another section"

# First start: no ConfigFile, so the menu comes at once.
start_book
wait_for "$hint"
[[ ! -e "$work/manual.CFG" ]] || fail "a ConfigFile exists before the first exit"
tmux send-keys -t "$session" Down Down Enter
# The menu shows the name too; the title bar says the text view is up.
wait_for "F1, <M>enu"
[[ "$(row 2 | trim)" == "$first3" ]] || fail "row 2 is '$(row 2)', not the section's first line"

# H: the help panel from the HELP.DOC beside the programs; any key closes it.
tmux send-keys -t "$session" h
wait_for " Press any key "
grep -qF " Help " <<<"$(row 1)" || fail "no help panel"
tmux send-keys -t "$session" Space
wait_for "$first3"

# Esc returns to the menu.
tmux send-keys -t "$session" Escape
wait_for "$hint"

# Q in the menu quits and records that the menu was where the reader left.
tmux send-keys -t "$session" q
wait_for_exit
[[ "$(stat -c %s "$work/manual.CFG")" == 69 ]] || fail "the ConfigFile is not one 69-byte record"
[[ "$(od -An -tu1 -N1 "$work/manual.CFG" | tr -d ' ')" == 1 ]] || fail "the menu flag was not saved"

# Next start: straight into the menu, no resume question.
start_book
wait_for "$hint"
sleep 0.3
grep -qF "$question" <<<"$(screen)" && fail "the resume question was asked"

# A quit from the text, by contrast, is followed by the question. A new run
# starts the menu on the first section again.
tmux send-keys -t "$session" Down Down Enter
wait_for "F1, <M>enu"
[[ "$(row 2 | trim)" == "$first3" ]] || fail "row 2 is '$(row 2)' after the second pick"
tmux send-keys -t "$session" q
wait_for_exit
[[ "$(od -An -tu1 -N1 "$work/manual.CFG" | tr -d ' ')" == 0 ]] || fail "a quit from the text kept the menu flag"
start_book
wait_for "$question"
tmux send-keys -t "$session" y
wait_for "F1, <M>enu"
[[ "$(row 2 | trim)" == "$first3" ]] || fail "resuming did not bring back the section"
tmux send-keys -t "$session" q
wait_for_exit

e2e_finish
