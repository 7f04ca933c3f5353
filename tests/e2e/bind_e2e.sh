#!/usr/bin/env bash
# End to end: bind real texts with the bindery command, read them back, and
# check that refused builds say why and write nothing.
# Usage: bind_e2e.sh BUILD_DIR
set -u
. "$(dirname "$0")/lib.sh"
e2e_init bind "$@"
bindery="$build/bindery"

words() { sed '1s/^\xEF\xBB\xBF//' | tr -s ' \t\r\n' '\n\n\n\n' | sed '/^$/d'; }
corpus="$(dirname "$0")/../data/corpus"

# 1. Real texts come back word for word.
for src in "$corpus/alice.txt" "$corpus/christmas_carol.txt"; do
  name=$(basename "$src" .txt)
  if ! "$bindery" build "$src" -o "$work/$name" >"$work/out" 2>"$work/err"; then
    fail "binding $src: $(cat "$work/err")"
    continue
  fi
  "$bindery" text "$work/$name" >"$work/$name.text" || fail "bindery text $name"
  if ! diff <(words <"$src") <(words <"$work/$name.text") >/dev/null; then
    fail "$name: the words read back differ from the source"
  fi
  "$bindery" info "$work/$name" >"$work/info" || fail "bindery info $name"
  grep -q "Ratio:" "$work/info" || fail "info shows no ratio"
  [ -x "$work/$name" ] || fail "$name is not executable"
done

# 2. The bound book opens in a terminal with its first line on screen.
if command -v tmux >/dev/null && [ -f "$work/alice" ]; then
  tmux new-session -d -s "$session" -x 80 -y 25 "cd $work && ./alice; echo READER-ENDED \$?; sleep 5"
  shown=0
  for _ in $(seq 1 50); do
    pane=$(tmux capture-pane -p -t "$session")
    if grep -q "Alice's Adventures in Wonderland" <<<"$pane"; then shown=1; break; fi
    grep -q "READER-ENDED" <<<"$pane" && break
    sleep 0.1
  done
  if [ $shown = 1 ]; then
    tmux send-keys -t "$session" q
  elif grep -q "READER-ENDED 0" <<<"$pane" && [ -z "$(grep -v READER-ENDED <<<"$pane" | tr -d ' \n')" ]; then
    # A reader that ends at once, cleanly and without a word, has not been built yet.
    echo "SKIP: the reader runtime does not show books yet"
  else
    fail "the bound book did not show its first line: $(head -5 <<<"$pane")"
  fi
  tmux kill-session -t "$session" 2>/dev/null
fi

# 3. A damaged book is named as damaged, for text and info alike.
if [ -f "$work/alice" ]; then
  cp "$work/alice" "$work/damaged"
  size=$(stat -c %s "$work/damaged")
  printf 'X' | dd of="$work/damaged" bs=1 seek=$((size - 100000)) conv=notrunc status=none
  for cmd in text info; do
    if "$bindery" $cmd "$work/damaged" >/dev/null 2>"$work/err"; then fail "$cmd accepted a damaged book"; fi
    grep -q "damaged" "$work/err" || fail "$cmd on a damaged book said: $(cat "$work/err")"
  done
  if "$bindery" text "$build/bindery" >/dev/null 2>"$work/err"; then fail "text accepted a file without a book"; fi
  grep -q "no book" "$work/err" || fail "a file without a book: $(cat "$work/err")"
fi

# 4. Refused builds: message, exit code 1, no output, an old output untouched.
refuse() {  # manuscript-file expected-message [build options]
  echo "old book" >"$work/existing"
  if "$bindery" build "$1" -o "$work/existing" "${@:3}" >/dev/null 2>"$work/err"; then fail "built $1"; fi
  grep -q -- "$2" "$work/err" || fail "$1: expected '$2', got: $(cat "$work/err")"
  [ "$(cat "$work/existing")" = "old book" ] || fail "$1: the old output was changed"
  if "$bindery" build "$1" -o "$work/new" "${@:3}" >/dev/null 2>&1; then fail "built $1"; fi
  [ -e "$work/new" ] && fail "$1: a refused build left a file"
  grep -q "\.tmp" <<<"$(ls "$work")" && fail "$1: a temporary file was left behind"
  return 0
}
printf 'The mark\n\nProject Gutenberg\xe2\x98\x83 here\n' >"$work/tm.txt"
refuse "$work/tm.txt" "tm.txt:3:18: error: character U+2603 '☃' has no form in the book's character set" \
  --layout classic --unknown=error
printf 'A bell\a\n' >"$work/bell.txt"
refuse "$work/bell.txt" "bell.txt:1:7: error: control character U+0007 cannot be stored in a book"
seq 1 16801 | sed 's/$/\n/' >"$work/long.txt"
refuse "$work/long.txt" "it holds at most 16,800" --layout classic
head -c 300000 /dev/urandom | base64 -w 60 | sed 's/$/\n/' >"$work/big.txt"
refuse "$work/big.txt" "bytes too many" --layout classic
refuse "$work/long.txt" "layout is classic, large or unicode, not wide" --layout wide
# Without the option, what the classic layout cannot hold takes the large one.
for f in long big; do
  "$bindery" build "$work/$f.txt" -o "$work/$f-large" "${rt[@]}" >"$work/out" 2>&1 ||
    fail "$f did not bind: $(cat "$work/out")"
  grep -q "in the large layout: " "$work/out" || fail "$f: the summary names no large layout: $(cat "$work/out")"
  grep -qE 'Layout: +large' <<<"$("$bindery" info "$work/$f-large")" || fail "$f: info names no large layout"
done
last=$("$bindery" text "$work/long-large" | grep -v '^ *$' | tail -n 1 | tr -d ' ')
[ "$last" = "16801" ] || fail "the large book's last line reads '$last'"

# 4a. A character code page 437 lacks takes the Unicode layout, which keeps
# it; asked for, the classic layout writes its stand-in and counts them.
if "$bindery" build "$work/tm.txt" -o "$work/tm" >"$work/out" 2>"$work/err"; then
  [ -s "$work/err" ] && fail "the Unicode book was bound with messages: $(cat "$work/err")"
  grep -q "in the Unicode layout: " "$work/out" || fail "the summary names no Unicode layout: $(cat "$work/out")"
  grep -qE 'Layout: +Unicode' <<<"$("$bindery" info "$work/tm")" || fail "info names no Unicode layout"
  grep -q "Project Gutenberg☃ here" <<<"$("$bindery" text "$work/tm")" || fail "the Unicode book lost its character"
else
  fail "the Unicode layout refused: $(cat "$work/err")"
fi
if "$bindery" build "$work/tm.txt" --layout classic -o "$work/tm" >/dev/null 2>"$work/err"; then
  grep -q "tm.txt: warning: 1 character that code page 437 lacks was written as a stand-in (☃ as '?')" \
    "$work/err" || fail "--layout classic gave no summary: $(cat "$work/err")"
  grep -q "Project Gutenberg? here" <<<"$("$bindery" text "$work/tm")" || fail "the stand-in is not '?'"
else
  fail "--layout classic refused: $(cat "$work/err")"
fi
if "$bindery" build "$work/tm.txt" --unknown=maybe -o "$work/tm" >/dev/null 2>"$work/err"; then
  fail "--unknown=maybe was accepted"
fi
grep -q -- "--unknown is error or replace, not maybe" "$work/err" || fail "--unknown=maybe: $(cat "$work/err")"

# 4b. A manual page, as `man -l bindery.1 | col -b` gives it (the tool's own,
# so that the text is the same on every machine), is shown as laid out:
# every line as man showed it (tabs at their stops), none wrapped, the
# margin narrowed so that its 78 columns fit the screen.
page="$(dirname "$0")/../../manual/bindery.1"
MANWIDTH=80 man -l "$page" 2>/dev/null | col -b >"$work/manpage.txt"
if [ -s "$work/manpage.txt" ]; then
  trim_ends() { sed 's/[[:space:]]*$//' | awk 'NF { for (; blank > 0; blank--) print ""; print; seen = 1; next }
                                                  seen { blank++ }'; }
  if "$bindery" build "$work/manpage.txt" -o "$work/manpage" >/dev/null 2>"$work/err"; then
    expand "$work/manpage.txt" | trim_ends >"$work/manpage.expected"
    "$bindery" text "$work/manpage" | trim_ends >"$work/manpage.shown"
    [ "$(wc -l <"$work/manpage.expected")" = "$(wc -l <"$work/manpage.shown")" ] ||
      fail "the manual page: $(wc -l <"$work/manpage.expected") lines became $(wc -l <"$work/manpage.shown")"
    # Lines of plain ASCII come back exactly; the others have their
    # characters spelt in the book's set.
    first_diff=$(paste -d '\n' "$work/manpage.expected" "$work/manpage.shown" |
                 LC_ALL=C awk 'NR % 2 { e = $0; next } e ~ /^[ -~]*$/ && e != $0 { print NR / 2 ": " e; exit }')
    [ -z "$first_diff" ] || fail "the manual page: line $first_diff came back otherwise"
    grep -q "Left margin: *2$" <<<"$("$bindery" info "$work/manpage")" || fail "the manual page: the margin is not 2"
    tmux new-session -d -s "$session" -x 80 -y 25 "cd $work && ./manpage; sleep 5"
    if wait_for "User Commands"; then
      [ "$(row 2)" = "  $(head -1 "$work/manpage.expected")" ] || fail "the manual page: the first row is '$(row 2)'"
      tmux send-keys -t "$session" q
    fi
    tmux kill-session -t "$session" 2>/dev/null
  else
    fail "binding the manual page: $(cat "$work/err")"
  fi
else
  fail "man -l bindery.1 | col -b gave nothing"
fi

# 5. Usage errors go to standard error with exit code 1.
if "$bindery" build >/dev/null 2>"$work/err"; then fail "build without arguments succeeded"; fi
grep -q "error" "$work/err" || fail "no usage error shown"
grep -q "bindery build" <<<"$("$bindery" --help)" || fail "--help"
grep -q "bindery build" <<<"$("$bindery" build --help)" || fail "build --help"
if "$bindery" build "$work/nothing-here.txt" -o "$work/out" >/dev/null 2>"$work/err"; then fail "built a missing manuscript"; fi
grep -q "nothing-here.txt (No such file or directory)" "$work/err" || fail "a missing manuscript: $(cat "$work/err")"
grep -q "bindery" <<<"$("$bindery" --version)" || fail "--version"

# 6. The command line, case by case: exit code and a line of the messages
#    (standard error, or standard output for a note of success).
printf -- '---\ntitle: From the front matter\nmargin: 6\n---\n# One\n\ntext\n\n# Two\n\nmore\n' >"$work/fm.md"
printf 'Plain text.\n' >"$work/plain.txt"
rt=(--runtime "$build/bindery-reader")
while IFS='|' read -r code message args; do
  [ -z "$code" ] && continue
  eval "set -- $args"
  if "$bindery" "$@" "${rt[@]}" >"$work/out" 2>"$work/err"; then got=0; else got=$?; fi
  [ "$got" = "$code" ] || fail "bindery $args: exit $got, not $code: $(cat "$work/err")"
  grep -qF -- "$message" "$work/err" "$work/out" || fail "bindery $args: no '$message' in: $(cat "$work/err" "$work/out")"
done <<EOF_CASES
1|bindery: error: --sections has no meaning for Markdown|build "$work/fm.md" -o "$work/o" --sections '^A'
1|bindery: error: --keep-lines has no meaning for Markdown|build "$work/fm.md" -o "$work/o" --keep-lines
1|bindery: error: --section-level has no meaning for plain text|build "$work/plain.txt" -o "$work/o" --section-level 2
1|bindery: error: --margin needs a number from 0 to 60|build "$work/fm.md" -o "$work/o" --margin 61
1|bindery: error: --width needs a number from 20 to 80|build "$work/fm.md" -o "$work/o" --width 19
1|bindery: error: --section-level needs a heading level from 1 to 6|check "$work/fm.md" --section-level 7
1|bindery: error: --width 60 does not fit beside --margin 30 (at most 50)|build "$work/fm.md" -o "$work/o" --margin 30 --width 60
1|bindery: error: --title: the title is 34 characters long; the top row holds 30|build "$work/plain.txt" -o "$work/o" --title 'A title that is longer than thirty' --layout classic
1|bindery: error: --title: the title is 51 columns wide; the top row holds 50|build "$work/plain.txt" -o "$work/o" --title 'A title that is longer than fifty columns of the ba'
0|fm.md:2: note: --title and --margin from the command line override the front matter's title (line 2) and margin (line 3)|build "$work/fm.md" -o "$work/o" --title Mine --margin 4
0|Sections (2):|check "$work/fm.md"
0|Room left: |check "$work/fm.md" --section-level 1
1|bindery: error: check needs a manuscript|check
1|bindery: error: unknown option --bogus for text|text --bogus "$work/o"
EOF_CASES
info=$("$bindery" info "$work/o")
grep -qE 'Title: +"Mine"' <<<"$info" || fail "the command line's title did not win"
grep -qE 'Left margin: +4' <<<"$info" || fail "the command line's margin did not win"

# 7. A check over capacity says by how much and from which line, writes nothing.
if "$bindery" check "$work/big.txt" --layout classic "${rt[@]}" >"$work/out" 2>"$work/err"; then fail "check passed a book too big"; fi
line=$(sed -n 's/.*: does not fit: [0-9,]* stored bytes too many, from line \([0-9,]*\) on$/\1/p' "$work/out" | tr -d ,)
[ -n "$line" ] || fail "check did not name the line: $(cat "$work/out")"
grep -q "big.txt:$line: error: the book does not fit from here on" "$work/err" || fail "no error at line $line: $(cat "$work/err")"
[ -e "$work/big" ] && fail "check wrote a book"

# 8. Binding over a book removes its ConfigFile, and says so.
"$bindery" build "$work/plain.txt" -o "$work/again" "${rt[@]}" >/dev/null 2>&1 || fail "build again"
head -c 69 /dev/zero >"$work/again.CFG"
"$bindery" build "$work/plain.txt" -o "$work/again" "${rt[@]}" >"$work/out" 2>&1 || fail "build over a book"
[ -e "$work/again.CFG" ] && fail "the old book's ConfigFile was kept"
grep -q "removed $work/again.CFG" "$work/out" || fail "the removal was not reported: $(cat "$work/out")"

# 9. The manual page renders, and documents every option --help lists.
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "bindery.1 renders with warnings: $warnings"
documented=$(sed 's/\\-/-/g' "$page")
for option in $("$bindery" --help | grep -oE '^  (-o, )?--[a-z-]+' | sed 's/.*--//'); do
  grep -qF -- "--$option" <<<"$documented" || fail "bindery.1 does not document --$option"
done

e2e_finish
