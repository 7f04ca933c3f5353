#!/usr/bin/env bash
# A bind that takes seconds shows how far it has come on the terminal, on one
# row of standard error, and erases it at the end: in tmux (80 x 25) the
# figure appears while the corpus novels forty times over (22 MB) are bound,
# then the row holds the summary alone; `bindery read` shows it too before
# the reader takes the screen. With standard error in a file, no figure.
#
#   tests/e2e/progress_e2e.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_init progress "$@"
corpus="$(cd "$(dirname "$0")/../.." && pwd)/tests/data/corpus"
for _ in $(seq 40); do cat "$corpus/alice.txt" "$corpus/christmas_carol.txt" "$corpus/time_machine.txt"; done \
  >"$work/novels.txt"

tmux new-session -d -s "$session" -x 80 -y 25 \
  "cd '$work' && '$build/bindery' build novels.txt -o book --runtime '$build/bindery-reader'; echo 'bind ended'; sleep 60"
wait_for "bindery: binding novels.txt: "
grep -qE '^bindery: binding novels.txt: [0-9]+% \((reading|laying out|writing)\) *$' <<<"$(row 1)" ||
  fail "the figure is not one row: '$(row 1)'"
wait_for "bind ended"
[[ "$(row 1)" == "bound book for "*" in the Unicode layout: "* ]] || fail "row 1 after the bind: '$(row 1)'"
grep -qF "%" <<<"$(screen)" && fail "the figure was left on the screen: $(screen)"
tmux kill-session -t "$session"

# `bindery read` binds into the cache with the figure, then runs the book.
tmux new-session -d -s "$session" -x 80 -y 25 \
  "cd '$work' && XDG_CACHE_HOME='$work/cache' XDG_STATE_HOME='$work/state' '$build/bindery' read novels.txt; sleep 60"
wait_for "bindery: binding novels.txt: "
wait_for "<Q>uit"
grep -qF "% (" <<<"$(screen)" && fail "the figure shows over the reader: $(screen)"
tmux kill-session -t "$session"

# Standard error in a file: only the messages, no figure.
"$build/bindery" build "$work/novels.txt" -o "$work/book2" --runtime "$build/bindery-reader" 2>"$work/err" >/dev/null
[ -s "$work/err" ] && fail "standard error got: $(head -c 200 "$work/err" | od -c | head -3)"

e2e_finish
