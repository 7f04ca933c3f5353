#!/usr/bin/env bash
# `bindery read` in a real terminal: a plain text, a Markdown file and an
# EPUB open at once, Q leaves, the next read offers to go on at the same place from the
# same cached book, a changed file is bound again, the bind's warnings come
# after the reader has ended, and Ctrl-Z stops the whole job.
#
#   tests/e2e/read_e2e.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_init read "$@"

# The tmux server started before these: each command names them itself.
dirs="XDG_CACHE_HOME='$work/cache' XDG_STATE_HOME='$work/state'"
for i in $(seq 1 300); do printf 'Paragraph %s of the plain text.\n\n' "$i"; done >"$work/novel.txt"
{
  printf -- '---\ntitle: Markdown notes\n---\n\n# First\n\n'
  for i in $(seq 1 200); do printf 'Note %s, with a bell \a in it.\n\n' "$i"; done
  printf '# Second\n\nThe end of the notes.\n'
} >"$work/notes.md"

start() {  # file
  rm -f "$work/exit"
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work' && $dirs '$build/bindery' read '$1' 2>'$work/err'; echo \$? >'$work/exit'; sleep 60"
}
wait_exit() {
  for _ in $(seq 1 100); do
    [ -s "$work/exit" ] && return 0
    sleep 0.1
  done
  fail "the reader did not end"
  return 1
}

# --- Plain text: bound, shown, left, continued ------------------------------
start novel.txt
wait_for "Paragraph 1 of the plain text."
book=$(ls "$work/cache/bindery/" | grep -v '\.key$')
[ "$(echo "$book" | wc -l)" = 1 ] || fail "the cache should hold one book: $book"
grep -q "binding novel.txt for reading" "$work/err" || fail "the first read said nothing of the bind: $(cat "$work/err")"
keys PgDn PgDn
top=$(row 2)
keys q
wait_exit
[ "$(cat "$work/exit")" = 0 ] || fail "read ended with $(cat "$work/exit")"
ls "$work/state/bindery/"novel-*.CFG >/dev/null 2>&1 || fail "no reading position in the state directory"
ls "$work/cache/bindery/"*.CFG >/dev/null 2>&1 && fail "a position was written beside the cached book"
stamp=$(stat -c %Y.%i "$work/cache/bindery/$book")

start novel.txt
wait_for "Continue where you left off last time? (Y/N)"
keys y
wait_for "Paragraph"
[ "$(row 2)" = "$top" ] || fail "resumed at '$(row 2)', not '$top'"
keys q
wait_exit
[ -s "$work/err" ] && fail "the second read bound again or spoke: $(cat "$work/err")"
[ "$(stat -c %Y.%i "$work/cache/bindery/$book")" = "$stamp" ] || fail "the cached book was replaced"

# A changed file is bound again, into the same place.
echo "A new last paragraph." >>"$work/novel.txt"
start novel.txt
wait_for "Continue where you left off last time? (Y/N)"
keys n
keys End
wait_for "A new last paragraph."
keys q
wait_exit
grep -q "binding novel.txt for reading" "$work/err" || fail "a changed file was not bound again"

# --- Markdown: sections, and the warnings after the reader ---------------------
start notes.md
wait_for "First"
screen | grep -q "warning" && fail "a warning was shown on the reader's screen"
keys c
keys End
wait_for "The end of the notes."
keys q
wait_exit
grep -q "warning: .*U+0007" "$work/err" || fail "the bind's warning was not shown afterwards: $(cat "$work/err")"

# --- EPUB: bound, its chapters in the menu, continued ----------------------------
{
  for c in 1 2 3; do
    printf 'CHAPTER %s\n\n' "$c"
    for i in $(seq 1 40); do printf 'Chapter %s, paragraph %s of the tale.\n\n' "$c" "$i"; done
  done
} >"$work/tale.txt"
"$build/bindery-make-epub" "$work/tale.txt" "$work/tale.epub" '^CHAPTER ' "The Tale" "A. Writer"
start tale.epub
wait_for "CHAPTER 3"
keys Down Down Enter
wait_for "Chapter 3, paragraph 1 of the tale."
top=$(row 2)
keys q
wait_exit
[ "$(cat "$work/exit")" = 0 ] || fail "reading the EPUB ended with $(cat "$work/exit")"
start tale.epub
wait_for "Continue where you left off last time? (Y/N)"
keys y
wait_for "Chapter 3"
[ "$(row 2)" = "$top" ] || fail "the EPUB resumed at '$(row 2)', not '$top'"
keys q
wait_exit

# --- A bound book runs as it is --------------------------------------------------
"$build/bindery" build "$work/novel.txt" -o "$work/bound" --runtime "$build/bindery-reader" >/dev/null
start bound
wait_for "Paragraph 1 of the plain text."
keys q
wait_exit
[ -s "$work/err" ] && fail "reading a bound book spoke: $(cat "$work/err")"

# --- Job control: Ctrl-Z stops the reader and bindery with it -------------------
tmux kill-session -t "$session" 2>/dev/null || true
tmux new-session -d -s "$session" -x 80 -y 25 \
  "env -i HOME='$work' HISTFILE=/dev/null TERM=tmux-256color PATH=/usr/bin:/bin XDG_CACHE_HOME='$work/cache' XDG_STATE_HOME='$work/state' bash --norc --noprofile -i"
sleep 0.5
keys "cd '$work' && PS1='$ ' && '$build/bindery' read novel.txt" Enter
wait_for "Continue where you left off last time? (Y/N)"
keys n
keys C-z
wait_for "Stopped"
keys "fg" Enter
wait_for "Paragraph 1 of the plain text."
keys q
keys "echo status=\$?" Enter
wait_for "status=0"

e2e_finish
