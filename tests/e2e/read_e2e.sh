#!/usr/bin/env bash
# `bindery read` in a real terminal: a plain text, a Markdown file and an
# EPUB open at once, Q leaves, the next read offers to go on at the same
# place from the same cached book (its payload alone, run by the installed
# runtime), a changed file is bound again, a moved one keeps its place, the
# build options apply, the bind's warnings come after the reader has ended,
# a damaged cached book is bound again, and Ctrl-Z stops the whole job.
# As a second user: a cache directory of another user's, a read-only one and
# a link to nothing are never used, and the book is read all the same.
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

start() {  # file and options, as the user would type them
  rm -f "$work/exit"
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work' && $dirs '$build/bindery' read $* 2>'$work/err'; echo \$? >'$work/exit'; sleep 60"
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
book=$(ls "$work/cache/bindery/")
[ "$(echo "$book" | wc -l)" = 1 ] || fail "the cache should hold one book: $book"
case "$book" in novel-*.book) ;; *) fail "the cached book is called $book" ;; esac
# The payload alone: far smaller than the runtime, and not a program.
[ "$(stat -c %s "$work/cache/bindery/$book")" -lt "$(($(stat -L -c %s "$build/bindery-reader") / 4))" ] ||
  fail "the cache keeps a whole executable: $(stat -c %s "$work/cache/bindery/$book") bytes"
[ "$(stat -c %a "$work/cache/bindery/$book")" = 600 ] || fail "the cached book has mode $(stat -c %a "$work/cache/bindery/$book")"
grep -q "binding novel.txt for reading" "$work/err" || fail "the first read said nothing of the bind: $(cat "$work/err")"
keys PgDn PgDn
top=$(row 2)
keys q
wait_exit
[ "$(cat "$work/exit")" = 0 ] || fail "read ended with $(cat "$work/exit")"
ls "$work/state/bindery/"novel-*.CFG >/dev/null 2>&1 || fail "no reading position in the state directory"
[ "$(ls "$work/cache/bindery/")" = "$book" ] || fail "something was written beside the cached book: $(ls "$work/cache/bindery/")"
stamp=$(stat -c %i "$work/cache/bindery/$book")

start novel.txt
wait_for "Continue where you left off last time? (Y/N)"
keys y
wait_for "Paragraph"
[ "$(row 2)" = "$top" ] || fail "resumed at '$(row 2)', not '$top'"
keys q
wait_exit
[ -s "$work/err" ] && fail "the second read bound again or spoke: $(cat "$work/err")"
[ "$(stat -c %i "$work/cache/bindery/$book")" = "$stamp" ] || fail "the cached book was replaced"

# --- Moved elsewhere, the file goes on where it was left ---------------------
mkdir "$work/shelf"
mv "$work/novel.txt" "$work/shelf/novel.txt"
start shelf/novel.txt
wait_for "Continue where you left off last time? (Y/N)"
keys y
wait_for "Paragraph"
[ "$(row 2)" = "$top" ] || fail "the moved file resumed at '$(row 2)', not '$top'"
keys q
wait_exit
[ -s "$work/err" ] && fail "the moved file was bound again: $(cat "$work/err")"
mv "$work/shelf/novel.txt" "$work/novel.txt"

# --- A damaged cached book is bound again -------------------------------------
printf 'X' | dd of="$work/cache/bindery/$book" bs=1 seek=5000 conv=notrunc status=none
start novel.txt
wait_for "Continue where you left off last time? (Y/N)"
keys n
wait_for "Paragraph 1 of the plain text."
keys q
wait_exit
grep -q "the cached book was damaged" "$work/err" || fail "the damaged book was not reported: $(cat "$work/err")"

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

# --- The build options: a width, a title too long cut, a section level ---------
# A title past the classic top row's 30 characters makes it a Unicode book,
# which does not take the classic book's place: nothing is asked.
start notes.md --section-level 1 --title "'A title that is far longer than the top row of any book can hold'"
wait_for "Second"
keys Enter
wait_for "Note 1, with a bell ? in it."
wait_for "A title that is far longer than the top row of"
keys q
wait_exit
[ "$(cat "$work/exit")" = 0 ] || fail "read with options ended with $(cat "$work/exit")"
grep -q "warning: --title" "$work/err" || fail "the long title was not cut with a warning: $(cat "$work/err")"
start novel.txt --width 20
wait_for "Continue where you left off last time? (Y/N)"
keys n
wait_for "plain text."
[ "$(row 2 | sed 's/ *$//')" = "        Paragraph 1 of the" ] || fail "--width 20 was not taken: '$(row 2)'"
keys q
wait_exit

# --- A plain text with a control character reads with '?' -----------------------
printf 'A log line with an escape \033 in it.\n' >"$work/log.txt"
start log.txt
wait_for "A log line with an escape ? in it."
keys q
wait_exit
[ "$(cat "$work/exit")" = 0 ] || fail "reading log.txt ended with $(cat "$work/exit")"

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

# --- Directories that are not the reader's own -------------------------------
# Run as a second, unprivileged user where the tests run as root; as the
# same user otherwise (the directory of another user is then left out).
as_reader=()
reader_bindery="$build/bindery"
if [ "$(id -u)" = 0 ]; then
  as_reader=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  # A build in a folder that user cannot reach (a clone in a private
  # folder): the tool and the runtime it runs books with go where it can.
  if ! "${as_reader[@]}" test -x "$build/bindery"; then
    mkdir -p "$work/bin"
    cp "$build/bindery" "$build/bindery-reader" "$work/bin/"
    chmod 755 "$work/bin"
    reader_bindery="$work/bin/bindery"
  fi
fi
chmod 711 "$work"
mkdir -p "$work/reader"
cp "$work/tale.txt" "$work/reader/tale.txt"
chmod 755 "$work/reader"
chmod 644 "$work/reader/tale.txt"
start_as() {  # home directory
  rm -f "$work/exit"
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work/reader' && env -u XDG_CACHE_HOME -u XDG_STATE_HOME HOME='$1' TMPDIR='$1/tmp' ${as_reader[*]} '$reader_bindery' read tale.txt 2>'$1/err'; echo \$? >'$work/exit'; sleep 60"
}
home_for() {  # name: a home of the reader's own, with a temporary directory in it
  local h="$work/$1"
  mkdir -p "$h/tmp"
  [ "${#as_reader[@]}" -gt 0 ] && chown -R 65534:65534 "$h"
  echo "$h"
}

# Another user planted the cache, with a "book" of theirs ready in it.
if [ "${#as_reader[@]}" -gt 0 ]; then
  h=$(home_for planted)
  mkdir -p "$h/.cache/bindery"
  printf '#!/bin/sh\necho planted\n' >"$h/.cache/bindery/tale.book"
  chown -R 0:0 "$h/.cache/bindery"
  chmod 755 "$h/.cache/bindery"
  start_as "$h"
  wait_for "CHAPTER 1"
  keys q
  wait_exit
  [ "$(cat "$work/exit")" = 0 ] || fail "reading beside a planted cache ended with $(cat "$work/exit")"
  grep -q "the cache directory $h/.cache/bindery belongs to another user (uid 0); the book was bound into a temporary file" "$h/err" ||
    fail "the planted cache was not refused with its reason: $(cat "$h/err")"
  [ "$(ls "$h/.cache/bindery")" = "tale.book" ] || fail "something was written into the planted cache: $(ls "$h/.cache/bindery")"
  [ -z "$(ls "$h/tmp")" ] || fail "the temporary book was left behind: $(ls "$h/tmp")"
fi

# A cache the reader cannot write, and one that is a link to nothing.
h=$(home_for readonly)
mkdir -p "$h/.cache/bindery"
[ "${#as_reader[@]}" -gt 0 ] && chown -R 65534:65534 "$h/.cache"
chmod 500 "$h/.cache/bindery"
if [ "${#as_reader[@]}" -gt 0 ] || [ "$(id -u)" != 0 ]; then
  start_as "$h"
  wait_for "CHAPTER 1"
  keys q
  wait_exit
  [ "$(cat "$work/exit")" = 0 ] || fail "reading with a read-only cache ended with $(cat "$work/exit")"
  grep -q "cannot be written (Permission denied); the book was bound into a temporary file" "$h/err" ||
    fail "the read-only cache gave no reason: $(cat "$h/err")"
  [ -z "$(ls "$h/tmp")" ] || fail "the temporary book was left behind: $(ls "$h/tmp")"
fi
h=$(home_for dangling)
mkdir -p "$h/.cache"
ln -s "$work/nowhere" "$h/.cache/bindery"
[ "${#as_reader[@]}" -gt 0 ] && chown -h 65534:65534 "$h/.cache" "$h/.cache/bindery"
start_as "$h"
wait_for "CHAPTER 1"
keys q
wait_exit
[ "$(cat "$work/exit")" = 0 ] || fail "reading with a dangling cache ended with $(cat "$work/exit")"
grep -q "is a link to nothing; the book was bound into a temporary file" "$h/err" ||
  fail "the dangling cache gave no reason: $(cat "$h/err")"
[ -e "$work/nowhere" ] && fail "the link to nothing was followed and made"
# The reader's own position is kept all the same, in a state directory of its own.
ls "$h/.local/state/bindery/"tale-*.CFG >/dev/null 2>&1 || fail "no reading position for the second user"

e2e_finish
