#!/usr/bin/env bash
# Where the book meets the system around it: a book in a directory it cannot
# write keeps its place in the user's state directory and offers to resume
# on its next start, leaving its own directory untouched; text typed at the
# Find prompt in UTF-8 finds accented words, whatever their case.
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

# --- Typed text: a French book searched for accented words ------------------
{
  echo "Chapitre premier"
  for i in $(seq 1 38); do echo "Ligne $i du livre."; done
  echo "Ce fut un Été brûlant à Paris."
  for i in $(seq 40 60); do echo "Ligne $i du livre."; done
  echo "Ils prirent un café en terrasse."
  for i in $(seq 62 90); do echo "Ligne $i du livre."; done
} >"$work/livre.txt"
"$build/bindery" build "$work/livre.txt" -o "$work/livre" >/dev/null || fail "bind of the French book failed"
tmux kill-session -t "$session" 2>/dev/null || true
tmux new-session -d -s "$session" -x 80 -y 25 "cd '$work' && ./livre; sleep 60"
wait_for "Chapitre premier"
# Typed in capitals, found in another case; then a word typed as it stands.
for search in "ÉTÉ|Été|Ce fut un Été brûlant à Paris." "café|café|Ils prirent un café en terrasse."; do
  IFS='|' read -r typed found line <<<"$search"
  keys F
  wait_for "Text to find:" || break
  keys "$typed"
  grep -qF "Text to find: $typed" <<<"$(screen)" || fail "the prompt does not show '$typed': $(row 25)"
  keys Enter
  wait_for "<G>lobal or <L>ocal search?" || break
  keys Enter
  wait_for "$line" || continue
  row=$(grep -nF "$line" <<<"$(screen)" | cut -d: -f1)
  # The hit is painted black on cyan, the word as the book spells it.
  painted=$(colours | sed -n "${row}p")
  case "$painted" in *$'\e[30m\e[46m'"$found"$'\e['*) ;; *) fail "'$typed' is not highlighted: $(printf %q "$painted")" ;; esac
done
keys q

e2e_finish
