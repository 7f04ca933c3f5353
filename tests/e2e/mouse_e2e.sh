#!/usr/bin/env bash
# The mouse in a real terminal, with the reports tmux passes on as xterm
# sends them (SGR form): the wheel moves the section menu's bar and scrolls
# the text three lines a notch, a click on a section's name opens it, a
# click on the text changes nothing. The book asks for button events only,
# never for motion, so that Shift and the mouse still select text; the
# reports are on while the book has the terminal and off when the shell has
# it (Ctrl-Z, the end). $1 is the build directory.
set -euo pipefail

. "$(dirname "$0")/lib.sh"
e2e_init mouse "$@"

pane_flag() { tmux display-message -p -t "$session" "#{$1}"; }
trim() { sed -e 's/^ *//' -e 's/ *$//'; }

# Sends the bytes of mouse reports to the book, as the terminal would.
report() {
  # shellcheck disable=SC2046
  tmux send-keys -t "$session" -H $(printf '%s' "$1" | od -An -tx1)
  sleep 0.3
}
wheel_down() { report $'\e[<65;40;12M'; }
wheel_up() { report $'\e[<64;40;12M'; }
click() { report $'\e[<0;'"$1;$2"$'M\e[<0;'"$1;$2"'m'; }  # col, row: a press and its release

# Where the screen shows a text: "col row", the frame's lines counted as
# one column each.
place_of() {
  screen | sed 's/[│┌┐└┘─]/|/g' | awk -v t="$1" '{ i = index($0, t); if (i) { print i, NR; exit } }'
}
# The line number on the status row.
status_line() { row 25 | sed -n 's/^ *L: *\([0-9]*\).*/\1/p'; }

section() {  # n: "start-line name" of section n of the sample book
  "$build/bindery" info "$work/manual" | awk -v n="$1" '$1 == n && $2 == "line" {
    line = $3; $1 = $2 = $3 = ""; sub(/^ +/, ""); print line, $0; exit }'
}
first_row_of() {  # start line: the text the section's first row shows
  "$build/bindery" text "$work/manual" | sed -n "${1}p" | trim
}

cp "$build/manual" "$work/manual"
hint='Select with arrow keys, Enter to accept, <C>ancel, Escape or "Q" to quit'
tmux new-session -d -s "$session" -x 80 -y 25 \
  "cd '$work' && PS1='shell\$ ' exec bash --norc --noprofile -i"
wait_for 'shell$'
keys "./manual" Enter
wait_for "$hint"

# Button events in the SGR form, and nothing of motion.
[ "$(pane_flag mouse_standard_flag)" = 1 ] || fail "the book did not ask for the mouse's buttons"
[ "$(pane_flag mouse_sgr_flag)" = 1 ] || fail "the book did not ask for the SGR form of the reports"
[ "$(pane_flag mouse_button_flag)" = 0 ] || fail "the book asked for drags, which take selecting away"
[ "$(pane_flag mouse_all_flag)" = 0 ] || fail "the book asked for every motion of the mouse"

# The wheel moves the bar a section a notch: two notches from the first,
# then Enter, give the third section.
read -r start3 _ <<<"$(section 3)"
first3=$(first_row_of "$start3")
wheel_down
wheel_down
keys Enter
wait_for "<M>enu, <I>nfo"
[[ "$(row 2 | trim)" == "$first3" ]] || fail "two notches and Enter: row 2 is '$(row 2)', not '$first3'"

# In the text the wheel scrolls three lines a notch, both ways.
at=$(status_line)
wheel_down
[ "$(status_line)" = $((at + 3)) ] || fail "a notch down: the status row says $(status_line), not $((at + 3))"
wheel_down
wheel_up
[ "$(status_line)" = $((at + 3)) ] || fail "down and up: the status row says $(status_line), not $((at + 3))"

# A click on the text, or on the title row, changes nothing.
picture=$(screen)
click 20 10
click 5 1
[ "$(screen)" = "$picture" ] || fail "a click on the text changed the screen"

# A click on a section's name in the menu opens that section.
keys Escape
wait_for "$hint"
read -r start12 name12 <<<"$(section 12)"
read -r col r12 <<<"$(place_of "$name12")"
[ -n "$col" ] || fail "the menu does not show '$name12'"
click $((col + 2)) "$r12"
wait_for "<M>enu, <I>nfo"
[[ "$(row 2 | trim)" == "$(first_row_of "$start12")" ]] || fail "the click on '$name12' showed '$(row 2)'"

# Ctrl-Z gives the shell the terminal without the mouse; fg gives it back.
keys C-z
wait_for "Stopped"
[ "$(pane_flag mouse_any_flag)" = 0 ] || fail "the shell got the terminal with the mouse reported"
keys fg Enter
wait_for "<M>enu, <I>nfo"
[ "$(pane_flag mouse_standard_flag)" = 1 ] || fail "after fg the mouse is not reported"
at=$(status_line)
wheel_down
[ "$(status_line)" = $((at + 3)) ] || fail "after fg a notch scrolled to $(status_line), not $((at + 3))"

# Q ends the book; the shell has no mouse reports typed into it.
keys q
keys 'echo "book""ended"' Enter
wait_for "bookended"
[ "$(pane_flag mouse_any_flag)" = 0 ] || fail "the mouse is still reported after the book"
wheel_down
keys 'echo "typed:"' Enter
wait_for "typed:"
grep -qF '[<65' <<<"$(screen)" && fail "a report reached the shell as text"

e2e_finish
