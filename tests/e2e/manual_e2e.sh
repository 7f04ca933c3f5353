#!/usr/bin/env bash
# The sample book bound from manual/manual.md, read in a real terminal: its
# settings came through (sections, banner, info lines, output level), the
# title art is drawn in colour, emphasis is coloured, and a whole-book send
# to file keeps the emphasis marks and leaves the screen-only paragraph out.
# $1 is the build directory.
set -euo pipefail

. "$(dirname "$0")/lib.sh"
e2e_init manual "$@"

info=$("$build/bindery" info "$build/manual")
sections=$(grep -oE '^Sections \(([0-9]+) names' <<<"$info" | grep -oE '[0-9]+')
[[ "$sections" -ge 15 ]] || fail "the manual has $sections sections, fewer than 15"
grep -qE 'Output level: +2' <<<"$info" || fail "the manual's output level is not 2"
grep -q 'Banner line 1:' <<<"$info" || fail "the manual has no banner"
grep -q 'Info line 1:' <<<"$info" || fail "the manual has no info lines"

text=$("$build/bindery" text --stored "$build/manual")
grep -q '^\[X:' <<<"$text" || fail "the manual has no program entry"
grep -q '^-C-' <<<"$text" || fail "the manual has no screen-only line"
grep -q '╞═' <<<"$text" || fail "the manual has no table"
# Without --stored, the text is what the reader sees: the marks are hidden.
shown=$("$build/bindery" text "$build/manual")
grep -q "^Show today's date and time" <<<"$shown" || fail "bindery text shows no program entry as its text"
grep -qE '^(\[X|-C-)' <<<"$shown" && fail "bindery text shows the marks the reader hides"
grep -q '^You are reading this on the screen' <<<"$shown" || fail "bindery text lacks the screen-only paragraph"

cp "$build/manual" "$work/manual"
tmux new-session -d -s "$session" -x 80 -y 25 "cd '$work' && PATH='$build':\"\$PATH\" ./manual; sleep 30"

# The first start opens the section menu under the banner.
wait_for 'T H E   B I N D E R Y   M A N U A L'
tmux send-keys -t "$session" Enter
wait_for 'This is a bound book'

# Home shows the title art: run lines drawn from column 1, in their own colours.
tmux send-keys -t "$session" Home
wait_for '╔╗  ╦ ╔╗╔'
row=$(tmux capture-pane -p -t "$session" | grep -nF '╔╗  ╦ ╔╗╔' | cut -d: -f1)
art=$(tmux capture-pane -e -p -t "$session" | sed -n "${row}p")
# Yellow letters on the blue plate: a blue background and a bright yellow foreground.
[[ "$art" == *$'\e['*44* && "$art" == *$'\e['*93* ]] || fail "the title art is not drawn in its colours"

# Strong emphasis gets a colour of its own: a colour change right before the key letter.
screen=$(tmux capture-pane -e -p -t "$session")
grep -qE 'press .\[[0-9;]+mM' <<<"$screen" || fail "the strong 'M' in 'press M' is not emphasised"

# The info box shows the book's info lines.
tmux send-keys -t "$session" i
wait_for "The reader's own guide"
tmux send-keys -t "$session" Escape
sleep 0.3

# Send the whole book to a file.
tmux send-keys -t "$session" t
wait_for 'hole manuscript, <S>ection'
tmux send-keys -t "$session" w
wait_for 'Filename to send to'
tmux send-keys -t "$session" "$work/sent.txt" Enter
for _ in $(seq 1 50); do [[ -s "$work/sent.txt" ]] && break; sleep 0.1; done
sleep 0.5
[[ -s "$work/sent.txt" ]] || fail "nothing was sent to the file"
sent=$(tr -d '\r' <"$work/sent.txt")
grep -qF 'This is a <bound book>: one file' <<<"$sent" || fail "the sent text lacks its emphasis marks"
if grep -qF 'You are reading this on the screen' <<<"$sent"; then fail "the screen-only paragraph was sent to the file"; fi
grep -qF 'Show today' <<<"$sent" || fail "the program entry's line is missing from the sent text"

tmux send-keys -t "$session" q
e2e_finish
