#!/usr/bin/env bash
# Find, send to file and print on a real novel in a real terminal (tmux,
# 80 x 25): F puts a phrase from deep in the book on row 12 in black on cyan;
# T writes the whole book to a file whose bytes are the book's text with the
# margin, two leading empty lines and CR LF ends; P, with BINDERY_PRINTER
# naming a file, prints the screen as an Epson printout.
#
#   tests/e2e/output_e2e.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_init output "$@"
command -v iconv >/dev/null || { echo "iconv is not installed"; exit 1; }
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
novel="$source_dir/tests/data/corpus/time_machine.txt"

"$build/bindery" build "$novel" -o "$work/book" --runtime "$build/bindery-reader" \
  --title "Time Machine" >/dev/null
"$build/bindery" text "$work/book" >"$work/text.txt"

# Unlike wait_file, which waits for some text, this waits for the whole file:
# until it stops growing.
wait_written() {
  local last=-1 size
  for _ in $(seq 1 100); do
    size=$(stat -c %s "$1" 2>/dev/null || echo -1)
    if [ "$size" -gt 0 ] && [ "$size" = "$last" ]; then return 0; fi
    last=$size
    sleep 0.2
  done
  fail "$1 was never written"
  return 1
}

tmux new-session -d -s "$session" -x 80 -y 25 \
  "cd '$work' && BINDERY_PRINTER='$work/printer' ./book; sleep 60"
wait_for "The Time Machine"

# --- Find --------------------------------------------------------------------
phrase="leprous face"
hit=$(grep -m1 -nF -- "$phrase" "$work/text.txt" | cut -d: -f1)
[ "$hit" -gt 1000 ] || fail "the phrase should lie deep in the book (line $hit)"
keys F
wait_for "Text to find:"
keys "$phrase" Enter
wait_for "<G>lobal or <L>ocal search?"
keys Enter
top=$((hit - 10))
bottom=$((top + 22))
wait_for " L: $bottom "
want="        $(sed -n "${hit}p" "$work/text.txt")"
[ "$(row 12 | sed 's/ *$//')" = "$want" ] || fail "row 12: expected '$want', got '$(row 12)'"
coloured=$(tmux capture-pane -p -e -t "$session" | sed -n 12p)
# Black on cyan just before the phrase, and something else right after it.
grep -qE $'\e\\[[0-9;]*(30|38;5;0)[;m](\e\\[[0-9;]*)?(46|48;5;6)m'"$phrase"$'\e' <<<"$coloured" ||
  fail "the phrase is not black on cyan: $(printf %q "$coloured")"

# --- Send to file ---------------------------------------------------------------
keys T
wait_for "<W>hole manuscript"
keys W
wait_for "Filename to send to:"
keys "sent.txt" Enter
wait_written "$work/sent.txt"
# The file is the book's text in UTF-8, each line behind the margin, with
# LF line ends.
{
  printf '\n\n'
  sed 's/^/        /' "$work/text.txt"
} >"$work/expected.txt"
cmp -s "$work/sent.txt" "$work/expected.txt" ||
  fail "sent file differs: $(cmp "$work/sent.txt" "$work/expected.txt" 2>&1 | head -1)"

# --- Print ---------------------------------------------------------------------
keys P
wait_for "<E>pson dot matrix compatible ?"
keys Enter        # Epson
wait_for "<W>hole manuscript"
keys C            # the screen
wait_for "Printing page length:"
keys Enter        # 66
wait_for "Pause after each page"
keys Enter
wait_for "Use alternative line drawing characters"
keys Enter
wait_written "$work/printer"
{
  printf '\033C\102'
  printf '%73s.\r\n\r\n\r\n\r\n\r\n\r\n' 1
  sed -n "${top},${bottom}p" "$work/text.txt" | sed 's/•/\x07/g' | iconv -f UTF-8 -t CP437 |
    sed 's/^/        /; s/$/\r/'
  for _ in $(seq 1 $((66 - 6 - 23))); do printf '\r\n'; done
} >"$work/printout.txt"
cmp -s "$work/printer" "$work/printout.txt" ||
  fail "printout differs: $(cmp "$work/printer" "$work/printout.txt" 2>&1 | head -1)"
wait_for " L: $bottom "

keys q
e2e_finish
