#!/usr/bin/env bash
# X on a program entry of a bound book: the program runs, the prompt waits for
# a key, and the same page comes back; a missing program is reported by its
# upper-cased name on row 10. $1 is the build directory.
set -euo pipefail

. "$(dirname "$0")/lib.sh"
e2e_init launch "$@"

start_book() {
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x 80 -y 25 "cd '$work' && TMPDIR='$work/tmp' ./$1; sleep 5"
}

mkdir -p "$work/bin" "$work/tmp"
cat > "$work/bin/hello" <<SCRIPT
#!/bin/sh
ls "$work/tmp" > "$work/swapfiles"
echo "hello ran with \$1" > "$work/marker"
SCRIPT
chmod +x "$work/bin/hello"

{
  for i in $(seq 1 30); do echo "Page line $i"; done
  echo "[X:$work/bin/hello first-arg]Run the hello program"
  for i in $(seq 31 60); do echo "Page line $i"; done
} > "$work/run.txt"
{
  echo "Line before the entry"
  echo "[X:nosuchprogram-bindery]Run a program that is not there"
  echo "Line after the entry"
} > "$work/missing.txt"

# Names and arguments leave the book as UTF-8, and double quotes group blanks.
mkdir -p "$work/üNï"
cat > "$work/üNï/args.sh" <<SCRIPT
#!/bin/sh
printf '%s|' "\$@" > "$work/args"
SCRIPT
chmod +x "$work/üNï/args.sh"
{
  echo "[X:$work/üNï/args.sh \"two words\" café]Run a program from a directory with accents"
  echo "[X:printf \"%s|\" \"a b\" café]Print quoted arguments"
} > "$work/utf8.txt"

for book in run missing utf8; do
  "$build/bindery" build "$work/$book.txt" -o "$work/$book" --runtime "$build/bindery-reader" --keep-lines \
    > /dev/null
done

# A program that runs: page down so the entry is on screen, then X.
start_book run
wait_for "Page line 1"
tmux send-keys -t "$session" PageDown
wait_for "Run the hello program"
page_before=$(tmux capture-pane -p -t "$session" | sed -n '2,24p')
tmux send-keys -t "$session" X
wait_for "Press any key to return to text viewer"
[[ -f "$work/marker" ]] || fail "the program did not run"
grep -qxF "hello ran with first-arg" "$work/marker" || fail "wrong arguments: $(cat "$work/marker")"
grep -qxF 'btswap1.$$$' "$work/swapfiles" || fail "no swap file while the program ran: $(cat "$work/swapfiles")"
sleep 0.3
[[ -f "$work/marker" ]] && grep -qF "Press any key to return" <<<"$(screen)" \
  || fail "the prompt did not wait"
tmux send-keys -t "$session" Space
wait_for "Run the hello program"
page_after=$(tmux capture-pane -p -t "$session" | sed -n '2,24p')
[[ "$page_before" == "$page_after" ]] || fail "a different page came back"
[[ -z "$(ls -A "$work/tmp")" ]] || fail "swap file left behind: $(ls -A "$work/tmp")"
tmux send-keys -t "$session" q

# A program that is not there: its name, upper-cased, centred on row 10.
start_book missing
wait_for "Line before the entry"
tmux send-keys -t "$session" X
wait_for "not found."
expected="NOSUCHPROGRAM-BINDERY not found.  Press any key."
pad=$(( (80 - ${#expected}) / 2 ))
row10=$(row 10)
[[ "$row10" == "$(printf '%*s' "$pad" '')$expected" ]] || fail "row 10 is '$row10'"
tmux send-keys -t "$session" Space
wait_for "Line before the entry"
tmux send-keys -t "$session" q

# Two entries on the page: X opens the program menu on the first.
start_book utf8
wait_for "Print quoted arguments"
tmux send-keys -t "$session" X Enter
wait_file "$work/args" "two words|café|"
[[ "$(cat "$work/args")" == "two words|café|" ]] || fail "the arguments arrived as '$(cat "$work/args")'"
wait_for "Press any key to return to text viewer"
tmux send-keys -t "$session" Space
wait_for "Print quoted arguments"
tmux send-keys -t "$session" X Down Enter
wait_for "Press any key to return to text viewer"
grep -qF "a b|café|" <<<"$(screen)" || fail "printf did not show 'a b|café|': $(screen)"
tmux send-keys -t "$session" Space
wait_for "Print quoted arguments"
tmux send-keys -t "$session" q

e2e_finish
