#!/usr/bin/env bash
# The screen side of the terminal back end in a real terminal (tmux): a
# terminal too small for a book, or one that cannot place the cursor, is
# refused with a clear message that names the program, as is no terminal
# and a wrong argument; all 256 code page 437 glyphs show as their Unicode
# characters, under a UTF-8 locale and under none, and as stand-ins and
# line drawing on a VT100; attributes become the right colours on 16 and 8
# colours and bold / reverse / underline without colour; the height follows
# a resize.
#
#   tests/e2e/terminal_e2e.sh BUILD_DIR
set -uo pipefail  # no -e: a failed check is counted, and the later ones still run
. "$(dirname "$0")/lib.sh"
e2e_init terminal "$@"
keytest="$build/bindery-keytest"

start() {  # columns rows command...
  local cols=$1 rows=$2
  shift 2
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x "$cols" -y "$rows" "$*; echo EXIT=\$?; sleep 60"
}
contains() {  # what, haystack, needle
  case "$2" in *"$3"*) ;; *) fail "$1: '$3' missing" ;; esac
}

# A book called novel: its messages begin with the name it was run by.
cp "$build/manual" "$work/novel"

# Too small: the message, exit code 1, and the terminal never taken over.
for size in "70 20" "80 23" "79 30"; do
  read -r cols rows <<<"$size"
  start "$cols" "$rows" "$keytest"
  wait_for "EXIT=" || continue
  # The message is one line, which a narrow pane wraps.
  want="bindery-keytest: the terminal is $cols x $rows; a book needs at least 80 x 24EXIT=1"
  got=$(screen | sed 's/ *$//' | tr -d '\n')
  [ "$got" = "$want" ] || fail "$cols x $rows: the screen shows '$got'"
done
start 70 20 "cd '$work' && ./novel"
if wait_for "EXIT="; then
  [ "$(row 1)" = "novel: the terminal is 70 x 20; a book needs at least 80 x 24" ] ||
    fail "the book's message for a small terminal: '$(row 1)'"
fi

# A terminal that cannot place the cursor is no screen to read a book on.
start 80 25 "env TERM=dumb $keytest"
if wait_for "EXIT="; then
  contains "TERM=dumb" "$(screen)" 'bindery-keytest: the terminal type "dumb" cannot place the cursor'
  contains "TERM=dumb" "$(screen)" "EXIT=1"
fi

# No terminal at all, and wrong arguments: one line on standard error with
# the book's name, nothing on standard output; 1 for the missing terminal,
# 2 for an argument the book does not take.
check_message() {  # what, expected status, expected message, arguments...
  local what=$1 status=$2 message=$3 code
  shift 3
  (cd "$work" && ./novel "$@" </dev/null >"$work/out" 2>"$work/err") && code=0 || code=$?
  [ "$code" = "$status" ] || fail "$what: exit status $code"
  [ "$(cat "$work/err")" = "$message" ] || fail "$what: standard error '$(cat "$work/err")'"
  [ ! -s "$work/out" ] || fail "$what: standard output '$(cat "$work/out")'"
}
check_message "no terminal" 1 "novel: standard input and output must be a terminal"
check_message "colour 99" 2 "novel: Valid colours 0..18" 99
check_message "colour 19" 2 "novel: Valid colours 0..18" 19
check_message "not a number" 2 "novel: Valid colours 0..18" --help
check_message "two arguments" 2 "novel: one argument at most: a colour scheme 0..18" 3 4

# The glyph table at 80 x 25, 16 colours.
start 80 25 "env TERM=tmux-256color $keytest --glyphs"
wait_for "Press any key"
glyph_rows=(
  " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"
  "►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
  " !\"#\$%&'()*+,-./"
  "pqrstuvwxyz{|}~⌂"
  "ÇüéâäàåçêëèïîìÄÅ"
  "áíóúñÑªº¿⌐¬½¼¡«»"
  "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
  "└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
  "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
  "αßΓπΣσµτΦΘΩδ∞φε∩"
  "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■"
)
text=$(screen)
for g in "${glyph_rows[@]}"; do contains "glyphs" "$text" "$g"; done
# Byte FF is a no-break space, not a plain one.
contains "glyphs" "$text" "■"$'\u00a0'
painted=$(colours)
contains "16 colours" "$painted" $'\e[93m\e[44m►◄'   # yellow on blue
contains "16 colours" "$painted" $'\e[30m\e[46m►◄'   # black on cyan
contains "16 colours" "$painted" $'\e[97m\e[41m►◄'   # white on red
contains "16 colours" "$painted" $'\e[30m\e[100mA'    # black on dark grey: bright background
contains "16 colours" "$painted" $'\e[30m\e[107mA'    # black on bright white
contains "16 colours" "$painted" $'\e[33mA\e[37mA\e[90mA'  # brown, light grey, dark grey
tmux send-keys -t "$session" x
wait_for "EXIT=0"

# Eight colours (TERM=screen): bright foregrounds in bold, nothing invisible.
start 80 25 "env TERM=screen $keytest --glyphs"
wait_for "Press any key"
painted=$(colours)
contains "8 colours" "$painted" $'\e[1m\e[33m\e[44m►◄'
if grep -q $'\e\\[9[0-7]m\\|\e\\[10[0-7]m' <<<"$painted"; then fail "8 colours: bright colour codes sent"; fi
tmux send-keys -t "$session" x
wait_for "EXIT=0"

# No colour (NO_COLOR): reverse for a background, bold for bright, underline.
start 80 25 "env NO_COLOR=1 TERM=tmux-256color $keytest --glyphs"
wait_for "Press any key"
painted=$(colours)
contains "monochrome" "$painted" $'\e[1;7m►◄'
contains "monochrome" "$painted" $'\e[7m►◄'
contains "monochrome" "$painted" $'\e[4mA'
if grep -q $'\e\\[3[0-7]m\\|\e\\[4[0-7]m' <<<"$painted"; then fail "monochrome: colours sent"; fi
tmux send-keys -t "$session" x
wait_for "EXIT=0"

# The character set comes from LC_ALL, LC_CTYPE or LANG. Where they name
# none (C, empty, unset), a terminal of a family that speaks UTF-8 gets the
# same glyphs as under a UTF-8 locale; a VT100 gets ASCII, stand-ins, and
# its line-drawing set for the frames and shades (tmux shows those between
# SO and SI).
for locale in "LC_ALL=C" "LANG=" "-u LANG"; do
  start 80 25 "env -u LC_ALL -u LC_CTYPE $locale TERM=tmux-256color $keytest --glyphs"
  wait_for "Press any key" || continue
  text=$(screen)
  for g in "${glyph_rows[@]}"; do contains "$locale" "$text" "$g"; done
  tmux send-keys -t "$session" x
  wait_for "EXIT=0"
done
start 80 25 "env -u LANG -u LC_CTYPE LC_ALL=C TERM=vt100 $keytest --glyphs"
if wait_for "Press any key"; then
  text=$(screen)
  contains "vt100" "$text" "CueaaaaceeeiiiAA"    # ÇüéâäàåçêëèïîìÄÅ: base letters
  contains "vt100" "$text" "aiounNao??????<>"    # áíóúñÑªº¿⌐¬½¼¡«»
  painted=$(colours)
  contains "vt100" "$painted" $'\x0eaaaxuuukkuxkjjjk'  # ░▒▓│┤╡╢╖╕╣║╗╝╜╛┐ in its lines
  contains "vt100" "$painted" $'\x0emvwtqnttmlvwtqnv'  # └┴┬├─┼╞╟╚╔╩╦╠═╬╧
  tmux send-keys -t "$session" x
  wait_for "EXIT=0"
fi

# Resize: taller, then back to the smallest size; the title stays in place at
# once, and the height counts from the next key.
start 80 25 "$keytest"
wait_for "rows 25"
tmux resize-window -t "$session" -x 100 -y 40
sleep 0.5
contains "after growing" "$(row 1)" "bindery-keytest: press keys"
tmux send-keys -t "$session" a
wait_for "rows 40"
[ "$(row 40 | sed 's/ *$//')" = " rows 40" ] || fail "status row not at row 40: '$(row 40)'"
tmux resize-window -t "$session" -x 80 -y 24
sleep 0.5
contains "after shrinking" "$(row 1)" "bindery-keytest: press keys"
tmux send-keys -t "$session" b
wait_for "rows 24"
[ "$(row 24 | sed 's/ *$//')" = " rows 24" ] || fail "status row not at row 24: '$(row 24)'"
tmux send-keys -t "$session" q
wait_for "EXIT=0"

e2e_finish
