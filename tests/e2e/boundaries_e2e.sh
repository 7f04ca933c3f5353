#!/usr/bin/env bash
# Where the book meets the system around it: a book in a directory it cannot
# write keeps its place in the user's state directory and offers to resume
# on its next start, leaving its own directory untouched.
#
#   tests/e2e/boundaries_e2e.sh BUILD_DIR
set -uo pipefail  # no -e: a failed check is counted, and the later ones still run
. "$(dirname "$0")/lib.sh"
e2e_init boundaries "$@"

{
  echo "The first line of a book on a shelf nobody may write to."
  for i in $(seq 1 80); do echo "Line $i of the shelf book."; done
  echo "The last line of the shelf book."
} >"$work/book.txt"
mkdir "$work/shelf" "$work/home"
"$build/bindery" build "$work/book.txt" -o "$work/shelf/book" >/dev/null || fail "bind failed"
chmod 555 "$work/shelf"
chmod 711 "$work"
# Root writes anywhere: the book runs as another user, as a reader would.
as_reader=()
if [ "$(id -u)" = 0 ]; then
  chown 65534:65534 "$work/home"
  as_reader=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

start() {
  rm -f "$work/exit"
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work' && env -u XDG_STATE_HOME HOME='$work/home' ${as_reader[*]} ./shelf/book; echo \$? >'$work/exit'; sleep 60"
}

start
wait_for "The first line of a book on a shelf" && keys End && wait_for "The last line of the shelf book" && keys q
wait_file "$work/exit" "0"
[ -z "$(ls "$work/shelf" | grep -v '^book$')" ] || fail "the book wrote into its read-only directory: $(ls "$work/shelf")"
state=("$work"/home/.local/state/bindery/book-*.CFG)
if [ -f "${state[0]}" ]; then
  [ "$(stat -c %a "${state[0]}")" = 600 ] || fail "the state file has mode $(stat -c %a "${state[0]}")"
  [ "$(stat -c %a "$work/home/.local/state/bindery")" = 700 ] || fail "the state directory is not private"
else
  fail "no record in the state directory: $(find "$work/home" | tr '\n' ' ')"
fi

start
wait_for "Continue where you left off last time? (Y/N)" && keys y
wait_for "The last line of the shelf book" && keys q
wait_file "$work/exit" "0"

e2e_finish
