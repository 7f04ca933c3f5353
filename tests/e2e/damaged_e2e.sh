#!/usr/bin/env bash
# End to end: a bound book checks its whole file when it starts. A byte
# flipped in the runtime part, in the payload's header or in its text, a
# book cut short or with bytes after its end: each says what is wrong on
# standard error, with exit status 1, before the terminal is touched, and
# never crashes. `bindery info` says the same.
# Usage: damaged_e2e.sh BUILD_DIR
set -u
. "$(dirname "$0")/lib.sh"
e2e_init damaged "$@"
bindery="$build/bindery"
corpus="$(dirname "$0")/../data/corpus"

le32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
flip() {  # file offset: the byte there XOR 0x20
  local byte
  byte=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
  printf "\\$(printf '%03o' $((byte ^ 0x20)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
# The book's messages, its exit status, and what `bindery info` makes of it.
expect() {  # name file message
  local status
  "$2" </dev/null >/dev/null 2>"$work/err"
  status=$?
  [ $status = 1 ] || fail "$1: exit status $status, not 1 ($(cat "$work/err"))"
  grep -qF -- "$3" "$work/err" || fail "$1: expected '$3', got: $(cat "$work/err")"
  if "$bindery" info "$2" >/dev/null 2>"$work/err"; then fail "$1: bindery info accepted it"; fi
  grep -qF -- "$3" "$work/err" || fail "$1: bindery info said: $(cat "$work/err")"
}

"$bindery" build "$corpus/alice.txt" -o "$work/classic" >/dev/null 2>"$work/err" || fail "bind: $(cat "$work/err")"
"$bindery" build "$corpus/alice.txt" -o "$work/unicode" --layout unicode >/dev/null 2>&1 || fail "bind unicode"

for book in classic unicode; do
  file="$work/$book"
  [ -f "$file" ] || continue
  size=$(stat -c %s "$file")
  payload=$(le32 "$file" $((size - 8)))
  payload_at=$((size - 16 - payload))
  mark=$(grep -obUa "BINDERY-RUNTIME" "$file" | head -1 | cut -d: -f1)
  if [ "$book" = classic ]; then header=$((payload_at + 129024 + 12)); else header=$((payload_at + 20)); fi

  damage() {  # name, then a command on "$work/d" that damages it
    local name=$1
    shift
    cp "$file" "$work/d"
    "$@"
    expect "$book: $name" "$work/d" "${expected:-the book is damaged (checksum mismatch)}"
  }
  expected="" damage "the runtime's mark" flip "$work/d" $((mark + 20))
  expected="" damage "a byte late in the runtime part" flip "$work/d" $((payload_at - 200))
  expected="" damage "the payload's header" flip "$work/d" "$header"
  expected="" damage "the text" flip "$work/d" $((payload_at + payload / 3))
  expected="the book is damaged (the file is cut short)" damage "cut in the payload" \
    truncate -s $((payload_at + payload / 2)) "$work/d"
  expected="the book is damaged (the file is cut short)" damage "its trailer cut off" \
    truncate -s $((size - 16)) "$work/d"
  expected="the book is damaged (bytes were added after its end)" damage "padded" \
    sh -c "printf 'appended\n' >>'$work/d'"
done

# The sound book opens; a damaged one says so in the terminal it was
# started from, which it leaves as it found it.
if [ -f "$work/classic" ]; then
  tmux new-session -d -s "$session" -x 80 -y 25 "cd $work && ./classic; echo READER-ENDED \$?; sleep 10"
  wait_for "Alice's Adventures in Wonderland" && tmux send-keys -t "$session" q
  wait_for "READER-ENDED 0"
  tmux kill-session -t "$session" 2>/dev/null
  cp "$work/classic" "$work/flipped"
  # A byte of a message the runtime holds: a flipped byte of its code might
  # run, and crash, before the book has checked itself.
  flip "$work/flipped" "$(LC_ALL=C grep -obaF 'Press any key' "$work/flipped" | head -1 | cut -d: -f1)"
  tmux new-session -d -s "$session" -x 80 -y 25 "cd $work && ./flipped; echo READER-ENDED \$?; sleep 10"
  wait_for "READER-ENDED" &&
    { grep -qF "flipped: $work/flipped: the book is damaged (checksum mismatch)" <<<"$(screen)" ||
      fail "the damaged book in the terminal: $(screen | head -3)"; }
  grep -qF "READER-ENDED 1" <<<"$(screen)" || fail "the damaged book's status: $(screen | head -3)"
  tmux kill-session -t "$session" 2>/dev/null
fi

e2e_finish
