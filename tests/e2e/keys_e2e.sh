#!/usr/bin/env bash
# Keys through a real terminal (tmux) to the terminal back end: every key the
# reader uses must arrive as its named key, raw (Ctrl-S, Ctrl-C as keys),
# under the terminal types tmux users have; the keypad as its caps say under
# vt100 and the Linux console's type; a key whose bytes come apart as over a
# slow link; Alt as 8-bit meta. The reader itself with the keypad, a
# delayed arrow, keys that once acted by accident and 8-bit meta Alt-C. Then
# the terminal must be usable again however the program
# ends: normally, after handing the terminal to a child and back, and on
# SIGTERM, SIGHUP, SIGINT and a crash.
#
#   tests/e2e/keys_e2e.sh BUILD_DIR
set -uo pipefail  # no -e: a failed check is counted, and the later ones still run
. "$(dirname "$0")/lib.sh"
e2e_init keys "$@"
keytest="$build/bindery-keytest"

# A plain shell in the pane (sh, which unlike bash does not mend the terminal
# after a program), so that what the terminal is left like after the
# program can be looked at from the same terminal.
open_shell() {  # TERM inside the pane
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x 80 -y 25 "env TERM=$1 PS1='ready\$ ' sh"
  wait_for 'ready$'
}
# Starts keytest in the shell; its pid goes to $work/pid.
run_keytest() {  # log file
  rm -f "$work/pid" "$1"
  tmux send-keys -t "$session" "clear; sh -c 'echo \$\$ >$work/pid; exec $keytest --log $1'; echo EXIT=\$?" Enter
  wait_for 'bindery-keytest: press keys'
}
# Waits until the log has at least $2 lines, for up to 10 seconds. A key is
# sent only once the one before it has arrived: that keeps Esc from being
# read together with the next key as Alt-key, without a fixed pause.
wait_lines() {  # log file, lines
  local n
  for _ in $(seq 1 500); do
    n=$(cat "$1" 2>/dev/null | wc -l)
    [ "$n" -ge "$2" ] && return 0
    sleep 0.02
  done
  fail "$1 never got $2 lines"
  return 1
}
# Sends each key and compares what keytest logged with what each must be.
# An entry is "KEYS:logged line"; KEYS are tmux send-keys arguments, or
# "@SECONDS HEX|HEX|..." for bytes that come apart (send_spaced).
check_keys() {  # what, log file, entries...
  local what=$1 log=$2 entry keys args groups got want
  shift 2
  local expected=()
  for entry in "$@"; do
    keys=${entry%%:*}
    case $keys in
      @*)
        IFS='|' read -r -a groups <<<"${keys#* }"
        keys=${keys%% *}
        send_spaced "${keys#@}" "${groups[@]}"
        ;;
      *)
        read -r -a args <<<"$keys"
        tmux send-keys -t "$session" "${args[@]}"
        ;;
    esac
    expected+=("${entry#*:}")
    wait_lines "$log" "${#expected[@]}" || break
  done
  got=$(head -n "${#expected[@]}" "$log")
  want=$(printf '%s\n' "${expected[@]}")
  if [ "$got" != "$want" ]; then
    fail "$what: keys arrived differently"
    diff <(echo "$want") <(echo "$got") | sed 's/^/    /' || true
  fi
}
# Writes groups of bytes (hex) to the pane with a pause between the groups,
# as a slow link delivers them. The tmux server keeps the time, so the pause
# does not grow by the start of a tmux client.
send_spaced() {  # seconds between, hex groups...
  local gap=$1 group bytes cmd=()
  shift
  for group in "$@"; do
    [ ${#cmd[@]} -eq 0 ] || cmd+=(";" run-shell -d "$gap" ";")
    read -r -a bytes <<<"$group"
    cmd+=(send-keys -t "$session" -H "${bytes[@]}")
  done
  tmux "${cmd[@]}"
}

# After the program: echo and canonical input back, cursor shown, main screen.
check_terminal_given_back() {  # what ended it
  wait_for "EXIT=" || return 0
  tmux send-keys -t "$session" "clear; stty -a | tr -s ' ;' '\n\n' | grep -Ex -- '-?(echo|icanon|ixon)' | tr '\n' ' '; echo" Enter
  wait_for "icanon " || return 0
  local modes
  modes=$(screen | grep -E -- 'icanon' | tail -1)
  case " $modes " in *" echo "*) ;; *) fail "$1: echo is off: $modes" ;; esac
  case " $modes " in *" icanon "*) ;; *) fail "$1: icanon is off: $modes" ;; esac
  [ "$(tmux display -p -t "$session" '#{cursor_flag}')" = 1 ] || fail "$1: the cursor is hidden"
  [ "$(tmux display -p -t "$session" '#{alternate_on}')" = 0 ] || fail "$1: still on the alternate screen"
}

# tmux key name and the line keytest logs for it.
key_table=(
  "C-s:Ctrl-S" "C-l:Ctrl-L" "C-c:Ctrl-C" "C-z:Ctrl-Z" "Enter:Enter" "Tab:Tab" "BSpace:Backspace"
  "BTab:Shift-Tab" "Up:Up" "Down:Down" "Left:Left" "Right:Right"
  "C-Left:Ctrl-Left" "C-Right:Ctrl-Right" "PageUp:PgUp" "PageDown:PgDn"
  "C-PageUp:Ctrl-PgUp" "C-PageDown:Ctrl-PgDn" "Home:Home" "End:End" "IC:Ins" "DC:Del"
  "F1:F1" "F10:F10" "S-F1:Shift-F1" "S-F3:Shift-F3" "S-F5:Shift-F5"
  "C-F7:Ctrl-F7" "C-F10:Ctrl-F10" "M-F1:Alt-F1" "M-F10:Alt-F10" "M-c:Alt-C" "M-x:Alt-X"
  "h:h" "H:H" "Space:Space" "+:+" "Escape:Esc"
)

for term in tmux-256color screen xterm-256color; do
  open_shell "$term"
  log="$work/keys-$term.log"
  run_keytest "$log"
  check_keys "TERM=$term" "$log" "${key_table[@]}"
  tmux send-keys -t "$session" q
  check_terminal_given_back "TERM=$term, normal end"
done

# The keypad in application mode (the terminal description's keypad-transmit
# string turns it on; tmux then sends ESC O p..y for the keys): under vt100,
# whose description names keypad 4..8 and the comma kf5..kf10, the keys are
# still what their caps say. tmux knows no keypad comma: its bytes go raw.
keypad_table=(
  "KP0:0" "KP1:1" "KP2:2" "KP3:3" "KP4:4" "KP5:5" "KP6:6" "KP7:7" "KP8:8" "KP9:9"
  "KP/:/" "KP*:*" "KP-:-" "KP+:+" "KP.:." "KPEnter:Enter" "-H 1b 4f 6c:,"
)
open_shell vt100
log="$work/keypad-vt100.log"
run_keytest "$log"
check_keys "TERM=vt100 keypad" "$log" "${keypad_table[@]}"
tmux send-keys -t "$session" q
wait_for "EXIT="

# The Linux console's type has no keypad mode, and tmux sends the keypad's
# Enter as LF there: it is Enter, and so is Ctrl-J.
open_shell linux
log="$work/keypad-linux.log"
run_keytest "$log"
check_keys "TERM=linux keypad" "$log" "KP8:8" "KPEnter:Enter" "C-j:Enter" "Enter:Enter"
tmux send-keys -t "$session" q
wait_for "EXIT="

# Bytes of one key that come apart, as over a slow link: Down with its ESC
# 70 ms before the rest, Down with ESC [ 150 ms before its last byte,
# Ctrl-Left with 80 ms between all six bytes; a lone Esc is still Esc. Alt-C
# as 8-bit meta: the raw byte is Alt-C, its UTF-8 form the letter a with
# tilde (the reader's key table takes that for Alt-C, below); e acute, the
# UTF-8 form of meta-i, is a letter too.
spaced_table=(
  "@0.07 1b|5b 42:Down" "@0.15 1b 5b|42:Down" "@0.08 1b|5b|31|3b|35|44:Ctrl-Left"
  "Escape:Esc" "-H e3:Alt-C" "-H c3 a3:ã" "-H c3 a9:é" "h:h"
)
open_shell tmux-256color
log="$work/spaced.log"
run_keytest "$log"
check_keys "spaced bytes and 8-bit meta" "$log" "${spaced_table[@]}"
tmux send-keys -t "$session" q
wait_for "EXIT="

# The reader itself, in a book with sections (where Esc and F10 open the
# section menu): under vt100 keypad 8 starts scrolling at speed 8, and an
# arrow whose bytes come apart moves one line; a lone Esc opens the menu.
for c in 1 2 3; do
  echo "CHAPTER $c"
  for i in $(seq 1 60); do echo "Chapter $c line $i"; done
done >"$work/book.txt"
"$build/bindery" build "$work/book.txt" -o "$work/book" --runtime "$build/bindery-reader" \
  --keep-lines --sections '^CHAPTER' --title "Keys" >/dev/null
menu_hint="Select with arrow keys, Enter to accept"
open_book() {  # TERM inside the pane
  rm -f "$work/book.CFG"
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x 80 -y 25 "cd '$work' && TERM=$1 ./book; echo EXIT=\$?; sleep 60"
  wait_for "$menu_hint" || return 1
  tmux send-keys -t "$session" Enter  # the first section
  wait_for " L:   23 "
}
# Waits until the status row's line counter is at least $1 (it may run on).
wait_counter() {  # line
  local n
  for _ in $(seq 1 100); do
    n=$(row 25 | sed -n 's/^ L: *\([0-9]*\) .*/\1/p')
    [ -n "$n" ] && [ "$n" -ge "$1" ] && return 0
    sleep 0.1
  done
  fail "the line counter never reached $1: $(row 25)"
  return 1
}
no_menu() {  # what was pressed
  ! grep -qF "$menu_hint" <<<"$(screen)" || fail "$1 opened the section menu"
}

open_book vt100
tmux send-keys -t "$session" KP8
wait_counter 26  # it scrolls by itself
no_menu "keypad 8 under vt100"
tmux send-keys -t "$session" Space
tmux send-keys -t "$session" q
wait_for "EXIT=0"

open_book tmux-256color
send_spaced 0.07 "1b" "5b 42"
wait_for " L:   24 "
no_menu "an arrow with a late '[B'"
[ "$(row 2 | sed 's/ *$//')" = "        Chapter 1 line 1" ] || fail "a late '[B' did not move one line: $(row 2)"
tmux send-keys -t "$session" Escape
wait_for "$menu_hint"
tmux send-keys -t "$session" q
wait_for "EXIT=0"

# Keys whose PC codes, upper-cased as letters, once met a documented key's do
# nothing: Ctrl-F7 (the menu), Alt-F8 (the end), Ctrl-F10 (the start) and
# Shift-F1 (the shift). Down after them shows they were read. Then Alt-C as
# an 8-bit meta terminal sends it under UTF-8 changes the colours.
open_book tmux-256color
tmux send-keys -t "$session" PageDown
wait_for " L:   45 "
bars=$(colours | sed -n 25p)
tmux send-keys -t "$session" C-F7 M-F8 C-F10 S-F1 Down
wait_for " L:   46 "
no_menu "Ctrl-F7"
[ "$(row 2 | sed 's/ *$//')" = "        Chapter 1 line 23" ] || fail "a key nobody chose moved the text: $(row 2)"
tmux send-keys -t "$session" -H c3 a3
for _ in $(seq 1 50); do [ "$(colours | sed -n 25p)" != "$bars" ] && break; sleep 0.1; done
[ "$(colours | sed -n 25p)" != "$bars" ] || fail "the UTF-8 form of meta-c did not change the colour scheme"
tmux send-keys -t "$session" q
wait_for "EXIT=0"

# Handing the terminal to a child: the child sees a cooked terminal, and raw
# input is back afterwards.
open_shell tmux-256color
log="$work/child.log"
run_keytest "$log"
tmux send-keys -t "$session" '!'
wait_file "$log" "resumed"
modes=$(tr -s ' ;' '\n\n' <"$log.stty" | grep -Ex -- '-?(echo|icanon)' | tr '\n' ' ')
[ "$modes" = "icanon echo " ] || fail "the child got a terminal with: $modes"
tmux send-keys -t "$session" C-s
wait_file "$log" "Ctrl-S"
tmux send-keys -t "$session" q
check_terminal_given_back "after a child"

# Signals from outside end the program the orderly way; a crash at least gives
# the terminal back before the default action.
for sig in TERM HUP INT SEGV; do
  open_shell tmux-256color
  log="$work/signal-$sig.log"
  run_keytest "$log"
  tmux send-keys -t "$session" Up
  wait_file "$log" "Up"
  kill -s "$sig" "$(cat "$work/pid")"
  case $sig in
    SEGV) wait_for "EXIT=139" ;;
    *) wait_file "$log" "signal $(kill -l "$sig")"; wait_for "EXIT=0" ;;
  esac
  check_terminal_given_back "SIG$sig"
done

e2e_finish
