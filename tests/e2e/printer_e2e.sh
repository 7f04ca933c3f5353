#!/usr/bin/env bash
# A printer that stops taking the printout (a FIFO nobody reads, as a
# printer out of paper) never holds the book: Esc gives the printout up and
# the book goes on; a signal ends the book within a second, its place saved.
# A printer that refuses the bytes (/dev/full) is said to have failed.
#
#   tests/e2e/printer_e2e.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_init printer "$@"

for i in $(seq 1 3000); do echo "Line $i of a book long enough to fill any pipe"; done >"$work/book.txt"
"$build/bindery" build "$work/book.txt" -o "$work/book" --runtime "$build/bindery-reader" --keep-lines \
  --title "Printer Book" >/dev/null
mkfifo "$work/fifo"
# The FIFO's reader: it opens the FIFO and reads nothing.
sleep 600 <>"$work/fifo" &
holder=$!
trap 'kill $holder 2>/dev/null || true; e2e_cleanup' EXIT

start() {  # printer
  rm -f "$work/exit" "$work/book.CFG"
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work' && BINDERY_PRINTER='$1' ./book; echo \$? >'$work/exit'; sleep 60"
  wait_for "Line 1 of a book"
}
print_whole() {  # what shows then; Epson, the whole text, length 66, no pause, plain line drawing
  keys P
  wait_for "<E>pson dot matrix compatible ?"
  keys Enter
  wait_for "<W>hole"
  keys W
  wait_for "Printing page length:"
  keys Enter
  wait_for "Pause after each page"
  keys Enter
  wait_for "Use alternative line drawing characters"
  keys Enter
  wait_for "$1"
}

# Esc while the printer takes nothing: the printout is given up, the book
# goes on (another key works), and Q ends it as usual.
start "$work/fifo"
print_whole "PRINTING (press Esc to cancel)"
sleep 0.5
keys Escape
wait_for " L:" || true
sleep 0.3
grep -qF "PRINTING" <<<"$(screen)" && fail "Esc did not give the printout up"
keys PageDown
wait_for "L:   45" || fail "the book did not go on after the printout was given up"
keys q
for _ in $(seq 1 50); do [ -s "$work/exit" ] && break; sleep 0.1; done
[ "$(cat "$work/exit")" = 0 ] || fail "Q after a given-up printout: status $(cat "$work/exit")"

# SIGTERM while the printer takes nothing: the book ends within a second.
start "$work/fifo"
print_whole "PRINTING (press Esc to cancel)"
sleep 0.5
reader=$(pane_child book)
sent=$(date +%s%N)
kill -TERM "$reader"
for _ in $(seq 1 50); do [ -s "$work/exit" ] && break; sleep 0.05; done
took=$((($(date +%s%N) - sent) / 1000000))
[ "$(cat "$work/exit" 2>/dev/null)" = 143 ] || fail "SIGTERM while printing: status $(cat "$work/exit" 2>/dev/null)"
[ "$took" -lt 1000 ] || fail "SIGTERM while printing: the book took $took ms to end"
[ -s "$work/book.CFG" ] || fail "SIGTERM while printing: the place was not saved"

# A printer that refuses every byte: the book says so.
start /dev/full
print_whole "Printer not ready: No space left on device"

e2e_finish
