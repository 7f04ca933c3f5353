#!/usr/bin/env bash
# Keys through a real terminal (tmux) to the terminal back end: every key the
# reader uses must arrive as its PC code, raw (Ctrl-S, Ctrl-C as characters),
# under the terminal types tmux users have. Then the terminal must be usable
# again however the program ends: normally, after handing the terminal to a
# child and back, and on SIGTERM, SIGHUP, SIGINT and a crash.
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
  "C-s:chr 19" "C-l:chr 12" "C-c:chr 3" "Enter:chr 13" "Tab:chr 9" "BSpace:chr 8"
  "BTab:ext 0F" "Up:ext 48" "Down:ext 50" "Left:ext 4B" "Right:ext 4D"
  "C-Left:ext 73" "C-Right:ext 74" "PageUp:ext 49" "PageDown:ext 51"
  "C-PageUp:ext 84" "C-PageDown:ext 76" "Home:ext 47" "End:ext 4F" "IC:ext 52" "DC:ext 53"
  "F1:ext 3B" "F10:ext 44" "S-F1:ext 54" "S-F3:ext 56" "S-F5:ext 58"
  "C-F7:ext 64" "C-F10:ext 67" "M-F1:ext 68" "M-F10:ext 71" "M-c:ext 2E" "M-x:ext 2D"
  "h:chr 104" "H:chr 72" "Escape:chr 27"
)

for term in tmux-256color screen xterm-256color; do
  open_shell "$term"
  log="$work/keys-$term.log"
  run_keytest "$log"
  expected=()
  for entry in "${key_table[@]}"; do
    tmux send-keys -t "$session" "${entry%%:*}"
    expected+=("${entry#*:}")
    # Esc is told from Alt-key by time: give it its moment alone.
    sleep 0.05
  done
  tmux send-keys -t "$session" q
  wait_file "$log" "chr 113"
  got=$(head -n "${#expected[@]}" "$log")
  want=$(printf '%s\n' "${expected[@]}")
  if [ "$got" != "$want" ]; then
    fail "TERM=$term: keys arrived differently"
    diff <(echo "$want") <(echo "$got") | sed 's/^/    /' || true
  fi
  check_terminal_given_back "TERM=$term, normal end"
done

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
wait_file "$log" "chr 19"
tmux send-keys -t "$session" q
check_terminal_given_back "after a child"

# Signals from outside end the program the orderly way; a crash at least gives
# the terminal back before the default action.
for sig in TERM HUP INT SEGV; do
  open_shell tmux-256color
  log="$work/signal-$sig.log"
  run_keytest "$log"
  tmux send-keys -t "$session" Up
  wait_file "$log" "ext 48"
  kill -s "$sig" "$(cat "$work/pid")"
  case $sig in
    SEGV) wait_for "EXIT=139" ;;
    *) wait_file "$log" "signal $(kill -l "$sig")"; wait_for "EXIT=0" ;;
  esac
  check_terminal_given_back "SIG$sig"
done

e2e_finish
