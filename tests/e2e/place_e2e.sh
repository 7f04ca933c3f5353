#!/usr/bin/env bash
# Where a book keeps the reader's place, tried on real disks and with a
# second user: a save on a full disk, or one the kernel kills half way,
# leaves the last record as it was and the next start resumes from it; a
# link another user planted where the record goes is never written through
# (the record goes to the state directory instead); where nothing can take
# the record the book says so over its first page, and reads on.
#
#   tests/e2e/place_e2e.sh BUILD_DIR
set -uo pipefail  # no -e: a failed check is counted, and the later ones still run
. "$(dirname "$0")/lib.sh"
e2e_init place "$@"

for i in $(seq 1 300); do printf 'Line %s of the book.\n' "$i"; done >"$work/book.txt"
"$build/bindery" build "$work/book.txt" -o "$work/book" --runtime "$build/bindery-reader" >/dev/null ||
  { fail "the book did not bind"; e2e_finish; }
chmod 755 "$work"

# Runs a command line in the pane; its status goes to $work/exit.
run() {
  rm -f "$work/exit"
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x 80 -y 25 "$1; echo \$? >'$work/exit'; sleep 60"
}
ended() { wait_file "$work/exit" "" && [ "$(cat "$work/exit")" = "$1" ] || fail "$2 ended with $(cat "$work/exit" 2>/dev/null)"; }
state="XDG_STATE_HOME='$work/state'"

# A first run leaves its place at the end of the book.
mkdir -p "$work/shelf"
cp "$work/book" "$work/shelf/book"
run "cd '$work/shelf' && env $state ./book"
wait_for "Line 1 of the book." && keys End && wait_for "Line 300 of the book." && keys q
ended 0 "the first run"
cp "$work/shelf/book.CFG" "$work/at-end.CFG" 2>/dev/null
[ "$(stat -c %s "$work/at-end.CFG" 2>/dev/null)" = 69 ] || fail "the first run kept no record of 69 bytes"

# --- A full disk: the book on a file system with no room left ------------------
# The file system lives in a mount namespace of the pane's own, so what it
# holds is copied out before the namespace ends.
disk="$work/disk"
mkdir -p "$disk"
cat >"$work/full-disk" <<SCRIPT
#!/bin/sh
mount -t tmpfs -o size=4m none '$disk' || exit 99
cp '$work/book' '$work/at-end.CFG' '$disk/' && mv '$disk/at-end.CFG' '$disk/book.CFG'
dd if=/dev/zero of='$disk/filler' bs=4k 2>/dev/null
cd '$disk' && env $state ./book
code=\$?
cp '$disk/book.CFG' '$work/after-full.CFG'
ls -A '$disk' >'$work/after-full.ls'
exit \$code
SCRIPT
chmod +x "$work/full-disk"
if unshare -m true 2>/dev/null; then
  run "unshare -m '$work/full-disk'"
  wait_for "Continue where you left off last time? (Y/N)" && keys y && wait_for "Line 300 of the book."
  keys Home && wait_for "Line 1 of the book." && keys q
  ended 0 "the run on a full disk"
  cmp -s "$work/after-full.CFG" "$work/at-end.CFG" || fail "the record on the full disk is not the last one whole"
  [ "$(tr '\n' ' ' <"$work/after-full.ls")" = "book book.CFG filler " ] ||
    fail "the full disk holds more than before: $(cat "$work/after-full.ls")"
else
  echo "note: no mount namespace here; the full disk is not tried"
fi

# --- A kill in the middle of the save ---------------------------------------
# strace kills the book at the first fsync, which is the one that makes the
# new record durable before it takes the old one's place.
run "cd '$work/shelf' && env $state strace -f -o /dev/null -e trace=fsync -e inject=fsync:signal=KILL ./book"
wait_for "Continue where you left off last time? (Y/N)" && keys y && wait_for "Line 300 of the book."
keys Home && wait_for "Line 1 of the book." && keys q
ended 137 "the killed run"
cmp -s "$work/shelf/book.CFG" "$work/at-end.CFG" || fail "the kill left the record other than it was"
tmux kill-session -t "$session"  # the pane's terminal is left as the kill left it
run "cd '$work/shelf' && env $state ./book"
wait_for "Continue where you left off last time? (Y/N)" && keys y && wait_for "Line 300 of the book." && keys q
ended 0 "the run after the kill"

# --- A link planted by another user where the record goes ---------------------
# A shelf every user may write: another user (nobody) puts a link to a file of
# the reader's in place of the record. Where the tests do not run as root
# there is no second user to be, and this part is left out.
if [ "$(id -u)" = 0 ]; then
  mkdir -p "$work/common"
  chmod 777 "$work/common"
  cp "$work/book" "$work/common/book"
  printf 'the reader'"'"'s own notes\n' >"$work/notes.txt"
  setpriv --reuid=65534 --regid=65534 --clear-groups ln -s "$work/notes.txt" "$work/common/book.CFG"
  run "cd '$work/common' && env $state ./book"
  wait_for "Line 1 of the book." && keys End && wait_for "Line 300 of the book." && keys q
  ended 0 "the run beside a planted link"
  [ "$(cat "$work/notes.txt")" = "the reader's own notes" ] || fail "the record was written through the planted link"
  [ -L "$work/common/book.CFG" ] || fail "the planted link was replaced"
  ls "$work"/state/bindery/book-*.CFG >/dev/null 2>&1 || fail "the record did not go to the state directory"
  # The next start finds the place there.
  run "cd '$work/common' && env $state ./book"
  wait_for "Continue where you left off last time? (Y/N)" && keys y && wait_for "Line 300 of the book." && keys q
  ended 0 "the run after the planted link"

  # --- Nowhere to keep it: a shelf the reader cannot write, no state directory
  mkdir -p "$work/locked"
  cp "$work/book" "$work/locked/book"
  chmod 755 "$work/locked"
  run "cd '$work/locked' && env -u HOME -u XDG_STATE_HOME setpriv --reuid=65534 --regid=65534 --clear-groups ./book"
  wait_for "Your place will not be kept: Permission denied.  Press any key."
  row 2 | grep -q "Line 1 of the book." || fail "the notice is not over the first page: '$(row 2)'"
  keys x
  screen | grep -q "Your place will not be kept" && fail "a key did not take the notice away"
  keys End && wait_for "Line 300 of the book." && keys q
  ended 0 "the run with nowhere to keep the place"
  [ "$(ls "$work/locked")" = book ] || fail "something was written on the locked shelf: $(ls "$work/locked")"
fi

e2e_finish
