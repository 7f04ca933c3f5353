#!/usr/bin/env bash
# SIGTERM, SIGHUP and SIGINT sent from outside end the reader the orderly way:
# the terminal comes back usable (echo and line editing on), the position is
# saved in the ConfigFile as on Q, and the exit code is 0 — at the text view
# and in the middle of a printout waiting between pages.
#
#   tests/e2e/signals_e2e.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_init signals "$@"

for i in $(seq 1 300); do echo "Line $i"; done >"$work/book.txt"
"$build/bindery" build "$work/book.txt" -o "$work/book" --runtime "$build/bindery-reader" \
  --keep-lines --title "Signal Book" >/dev/null

start() {
  rm -f "$work/exit" "$work/stty" "$work/book.CFG" "$work/printer"
  tmux kill-session -t "$session" 2>/dev/null || true
  # After the reader the pane's own shell records the exit code and the
  # terminal settings the reader left behind.
  tmux new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work' && BINDERY_PRINTER='$work/printer' ./book; echo \$? >'$work/exit'; stty -a >'$work/stty'; sleep 60"
  wait_for "Line 1"
}
# The reader is the child of this session's pane shell (other sessions may run
# books of the same name).
reader_pid() { pane_child book; }
check_orderly_end() {  # what, expected top line saved
  for _ in $(seq 1 100); do
    [ -s "$work/stty" ] && break
    sleep 0.1
  done
  [ "$(cat "$work/exit" 2>/dev/null)" = 0 ] || fail "$1: exit code $(cat "$work/exit" 2>/dev/null)"
  grep -qw -- "echo" "$work/stty" || fail "$1: echo is off after the reader"
  grep -qw -- "icanon" "$work/stty" || fail "$1: line editing is off after the reader"
  if [ -f "$work/book.CFG" ]; then
    local size top
    size=$(stat -c %s "$work/book.CFG")
    [ "$size" = 69 ] || fail "$1: ConfigFile is $size bytes"
    top=$(od -An -tu2 -j2 -N2 "$work/book.CFG" | tr -d ' ')
    [ "$top" = "$2" ] || fail "$1: saved position $top, expected $2"
  else
    fail "$1: no ConfigFile saved"
  fi
}

for sig in TERM HUP INT; do
  start
  keys PageDown
  keys PageDown
  wait_for "L:   67"
  kill -s "$sig" "$(reader_pid)"
  check_orderly_end "SIG$sig at the text view" 45
done

# In a printout that pauses after each page: P, Epson, whole text, length 66,
# pause yes, plain line drawing; the reader then waits at the page question.
start
keys P
keys Enter
keys W
keys Enter
keys Y
keys Enter
wait_for "Continue with next page"
kill -s TERM "$(reader_pid)"
check_orderly_end "SIGTERM during a printout" 1
grep -q "Line 54" "$work/printer" || fail "the first page was not printed"
grep -q "Line 55" "$work/printer" && fail "printing went on after the signal"

e2e_finish
