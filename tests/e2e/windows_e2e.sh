#!/usr/bin/env bash
# The Windows half's unit tests under wine, then a book bound for
# windows-x86_64 read under wine in a real terminal (wine
# turns the console into terminal output): the same screens as the Linux
# book's, cell for cell, for a script of keys (the section menu, paging,
# a search); an [X entry that runs cmd /c echo on the same console, with the
# prompt below its output and the page back after a key; Q, the exit status
# and the ConfigFile beside book.exe; a printout to BINDERY_PRINTER and a
# file sent from the book: the same bytes as the Linux book's, the file with
# CR LF line ends. Then what a Windows user meets beyond that: cmd's own
# commands and a batch file run from entries, the sample book's entries, a
# file name in Cyrillic typed into the prompt, HELP.DOC beside a book started
# from another folder, a book signed with osslsigncode that verifies and
# opens, and a book on a read-only folder that resumes from
# %LOCALAPPDATA%\bindery.
#
#   tests/e2e/windows_e2e.sh BUILD_DIR
set -uo pipefail  # no -e: a failed check is counted, and the later ones still run
. "$(dirname "$0")/lib.sh"
e2e_init windows "$@"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

runtime="$build/bindery-reader-windows-x86_64.exe"
if [ ! -f "$runtime" ]; then
  echo "note: no Windows runtime was built (mingw-w64 is not installed); nothing to test"
  e2e_finish
fi
# The command a user types.
wine=$(command -v wine || true)
[ -n "$wine" ] || { fail "the Windows runtime was built but wine is not installed"; e2e_finish; }
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# One prefix for every run: making one takes longer than the test itself.
export WINEPREFIX="$build/wine/prefix"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$build/wine"
  "$wine" wineboot -i >/dev/null 2>&1 || { fail "wine could not make its prefix"; e2e_finish; }
fi

# The Windows half's unit tests (key and cell mapping), built with the
# runtime, run under wine.
tests_exe="$build/platform_win32_tests-windows-x86_64.exe"
if [ -f "$tests_exe" ]; then
  "$wine" "$tests_exe" >"$work/unit.log" 2>&1 || fail "the Windows unit tests failed under wine: $(tail -20 "$work/unit.log")"
  grep -q "PASSED" "$work/unit.log" || fail "the Windows unit tests said nothing of passing: $(tail -5 "$work/unit.log")"
else
  fail "the Windows unit tests were not built (GoogleTest's sources: /usr/src/googletest)"
fi

# The runtime needs no DLL but the system's own.
for dll in $(x86_64-w64-mingw32-objdump -p "$runtime" 2>/dev/null | sed -n 's/.*DLL Name: //p'); do
  case "${dll,,}" in kernel32.dll | user32.dll | msvcrt.dll | winspool.drv) ;;
    *) fail "the Windows runtime needs $dll" ;; esac
done

{
  echo "Chapter 1: Departure"
  echo
  echo "The train left at dawn, and the first page of the book says so."
  echo "[X:cmd /c echo Hello from cmd]Run the echo program"
  echo
  for i in $(seq 1 40); do echo "Line $i of the long road."; done
  echo "Chapter 2: Arrival"
  echo
  echo "The second chapter holds the word lantern, for the search to find."
  for i in $(seq 41 80); do echo "Line $i of the long road."; done
  echo "The last line of the book."
} >"$work/book.txt"
mkdir -p "$work/linux" "$work/windows"
"$build/bindery" build "$work/book.txt" -o "$work/linux/book" --runtime "$build/bindery-reader" \
  --sections '^Chapter [0-9]+:' --keep-lines >"$work/bind.log" 2>&1 || fail "Linux bind: $(cat "$work/bind.log")"
"$build/bindery" build "$work/book.txt" -o "$work/windows/book" --target windows-x86_64 \
  --sections '^Chapter [0-9]+:' --keep-lines >"$work/bind.log" 2>&1 || fail "Windows bind: $(cat "$work/bind.log")"
[ -f "$work/windows/book.exe" ] || fail "the Windows book was not written as book.exe: $(cat "$work/bind.log")"
grep -q "for windows-x86_64 in the classic layout:" "$work/bind.log" || fail "the bind did not name the target"

start() {  # directory, command...
  local dir=$1
  shift
  rm -f "$work/exit"
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x 80 -y 25 "cd '$dir' && $*; echo \$? >'$work/exit'; sleep 60"
}
# Waits until the screen stops changing (wine draws a moment after the
# reader writes), then keeps it.
settled() {  # file
  local before="" now
  for _ in $(seq 1 50); do
    now=$(screen)
    [ "$now" = "$before" ] && break
    before=$now
    sleep 0.2
  done
  printf '%s\n' "$now" >"$1"
}
# The script of keys, one screen kept after each. No lone Esc: wine's
# terminal console holds an Esc back until the next key comes, to tell it
# from the start of a key sequence, and then takes the two as one key. Nor
# does it know the "CSI 1 ~" and "CSI 4 ~" that tmux sends for Home and End:
# the Windows book gets those keys in the form wine reads.
press() {  # key
  if [ "$wine_keys" = 1 ]; then
    case "$1" in
      Home) tmux send-keys -t "$session" -l $'\e[H'; sleep 0.3; return ;;
      End) tmux send-keys -t "$session" -l $'\e[F'; sleep 0.3; return ;;
    esac
  fi
  keys "$1"
}
script() {  # directory to keep the screens in
  local out=$1 step=0
  mkdir -p "$out"
  wait_for "Chapter 2: Arrival" || return
  settled "$out/$step-menu"
  for k in Down Enter PageDown PageDown End Home F "lantern" Enter Up Home M Up Enter C-PageDown; do
    step=$((step + 1))
    press "$k"
    settled "$out/$step-$k"
  done
}

wine_keys=0
start "$work/linux" ./book
script "$work/screens-linux"
keys q
wait_file "$work/exit" ""

wine_keys=1
start "$work/windows" "$wine" ./book.exe
script "$work/screens-windows"
for f in "$work"/screens-linux/*; do
  name=$(basename "$f")
  if ! diff -q "$f" "$work/screens-windows/$name" >/dev/null 2>&1; then
    fail "after $name the Windows book shows another screen:"
    diff "$f" "$work/screens-windows/$name" | head -20 || true
  fi
done
# Colour reached the terminal through the console: the status row has a background.
grep -q $'\e\\[[0-9;]*4[0-7]m\|\e\\[[0-9;]*10[0-7]m' <<<"$(colours)" || fail "the Windows book shows no colours"
keys q
wait_file "$work/exit" ""
[ "$(cat "$work/exit")" = 0 ] || fail "the Windows book ended with $(cat "$work/exit")"
[ -f "$work/windows/book.CFG" ] || fail "no ConfigFile beside book.exe: $(ls "$work/windows")"

# The [X entry: cmd.exe found along PATH by its .exe name, run on the same
# console, its output kept on screen under the prompt until a key.
start "$work/windows" "$wine" ./book.exe
wait_for "Continue where you left off" && keys n
wait_for "Chapter 2: Arrival" && keys Enter
wait_for "Run the echo program" || true
keys X
wait_for "Hello from cmd" || true
wait_for "Press any key" || true
keys Space
wait_for "Run the echo program" || true
grep -qF "Hello from cmd" <<<"$(screen)" && fail "the program's output stayed over the page"
keys q
wait_file "$work/exit" ""
[ "$(cat "$work/exit")" = 0 ] || fail "after the program the Windows book ended with $(cat "$work/exit")"

# Text out of the book: the screen printed to BINDERY_PRINTER (a file) and
# the whole book sent to a file, byte for byte as the Linux book writes them.
printout() {  # directory, command...
  local dir=$1
  shift
  start "$dir" "BINDERY_PRINTER=printer.out $*"
  wait_for "Chapter 2: Arrival" || return
  keys Enter
  wait_for "The train left at dawn" || return
  keys T
  wait_for "<W>hole" || return
  keys W
  keys "sent.txt" Enter
  wait_file "$dir/sent.txt" "The last line of the book." || return
  wait_for "L:" || return
  keys P
  wait_for "<E>pson dot matrix compatible ?" || return
  keys Enter
  wait_for "<W>hole manuscript" || return
  keys C
  wait_for "Printing page length:" || return
  keys Enter
  wait_for "Pause after each page" || return
  keys Enter
  wait_for "Use alternative line drawing characters" || return
  keys Enter
  for _ in $(seq 1 50); do [ -s "$dir/printer.out" ] && break; sleep 0.2; done
  sleep 1
  keys q
  wait_file "$work/exit" ""
}
mkdir -p "$work/print-linux" "$work/print-windows"
cp "$work/linux/book" "$work/print-linux/"
cp "$work/windows/book.exe" "$work/print-windows/"
printout "$work/print-linux" ./book
printout "$work/print-windows" "$wine" ./book.exe
# The printout is the same bytes; the sent file the same text, with the line
# ends each system's editors expect (LF, CR LF).
sed 's/$/\r/' "$work/print-linux/sent.txt" >"$work/print-linux/sent-crlf.txt"
for f in printer.out:printer.out sent-crlf.txt:sent.txt; do
  linux=${f%%:*} windows=${f#*:}
  [ -s "$work/print-linux/$linux" ] || fail "the Linux book wrote no $linux"
  cmp -s "$work/print-linux/$linux" "$work/print-windows/$windows" ||
    fail "the Windows book's $windows differs: $(cmp "$work/print-linux/$linux" "$work/print-windows/$windows" 2>&1 | head -1)"
done

# Program entries as at cmd's prompt: its own DATE with /t and bare (which
# asks for a new date: Enter keeps it), a batch file found by its bare name
# along PATH through PATHEXT, and DIR with its arguments.
mkdir -p "$work/programs/bin"
printf '@echo Hello from a batch file, %%1\r\n' >"$work/programs/bin/hello.bat"
{
  echo "Programs"
  echo
  echo "[X:date /t]Show the date"
  echo
  echo "[X:date]Show the date and ask for another"
  echo
  echo "[X:hello there]Run the batch file"
  echo
  echo "[X:dir /b bin]List the folder bin"
} >"$work/programs/programs.txt"
"$build/bindery" build "$work/programs/programs.txt" -o "$work/programs/programs.exe" >"$work/bind.log" 2>&1 ||
  fail "bind of the program book: $(cat "$work/bind.log")"
# -o NAME.exe without --target: a Windows book, and the summary says so.
grep -q "for windows-x86_64" "$work/bind.log" || fail "-o programs.exe did not bind for Windows: $(cat "$work/bind.log")"
run_entry() {  # downs before Enter, what the screen must show, keys after it
  local downs=$1 want=$2
  shift 2
  keys X
  wait_for "Select program to execute" || return
  for _ in $(seq 1 "$downs"); do keys Down; done
  keys Enter
  wait_for "$want" || return
  for k in "$@"; do keys "$k"; done
  wait_for "Press any key to return to text viewer" || return
  ran=$(screen)
  keys Space
  wait_for "Run the batch file" || return
}
start "$work/programs" "WINEPATH='Z:${work//\//\\}\\programs\\bin' $wine ./programs.exe"
wait_for "Show the date" && {
  run_entry 0 "Executing DATE"
  grep -q "[0-9]/[0-9]*/[0-9]" <<<"$ran" || fail "date /t showed no date: $(head -3 <<<"$ran")"
  run_entry 1 "Enter new date" Enter
  run_entry 2 "Hello from a batch file, there"
  run_entry 3 "hello.bat"
}
keys q
wait_file "$work/exit" ""
[ "$(cat "$work/exit")" = 0 ] || fail "the program book ended with $(cat "$work/exit")"

# The sample book's own entries, bound for Windows: DATE and ECHO.
"$build/bindery" build "$source_dir/manual/manual.md" -o "$work/programs/manual" --target windows-x86_64 >/dev/null 2>&1 ||
  fail "the sample book does not bind for Windows"
start "$work/programs" "$wine ./manual.exe"
wait_for "Binding your own book" && keys Enter
wait_for "Welcome" && keys F && keys "Show today" Enter && wait_for "<G>lobal or <L>ocal" && keys Enter
if wait_for "Say hello from the book"; then
  keys X
  wait_for "Select program to execute" && keys Enter
  wait_for "Enter new date" && keys Enter
  wait_for "Press any key to return to text viewer" && keys Space
  wait_for "Say hello from the book" && keys X
  wait_for "Select program to execute" && keys Down Enter
  wait_for "Hello from the book" && wait_for "Press any key to return to text viewer" && keys Space
fi
keys q
wait_file "$work/exit" ""

# A name outside every ANSI code page typed into the file-name field
# reaches the file system whole, and the file is UTF-8 with CR LF.
start "$work/programs" "$wine ./programs.exe"
wait_for "Continue where you left off" && keys n
wait_for "Show the date" && keys T && wait_for "<W>hole" && keys W
tmux send-keys -t "$session" -l "книга.txt"
sleep 0.3
keys Enter
wait_file "$work/programs/книга.txt" "Run the batch file" || ls "$work/programs"
grep -q $'Run the batch file\r$' "$work/programs/книга.txt" 2>/dev/null || fail "книга.txt does not have CR LF line ends"
keys q
wait_file "$work/exit" ""

# HELP.DOC beside the book, the book started from another folder.
mkdir -p "$work/elsewhere"
printf 'Keys: the book help beside it\r\n' >"$work/programs/HELP.DOC"
start "$work/elsewhere" "$wine ../programs/programs.exe"
wait_for "Continue where you left off" && keys n
wait_for "<H>elp" && keys H
wait_for "the book help beside it"
keys Space
keys q
wait_file "$work/exit" ""

# A signed book: osslsigncode signs it with a certificate made here, verifies
# the signature, and the book opens under wine with its own page; its
# version resource names the book's title.
if command -v osslsigncode >/dev/null && command -v openssl >/dev/null; then
  mkdir -p "$work/signed"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/signed/key.pem" -out "$work/signed/cert.pem" -days 2 \
    -subj "/CN=Bindery test signer" >/dev/null 2>&1 || fail "openssl made no certificate"
  "$build/bindery" build "$work/book.txt" -o "$work/signed/plain.exe" --title "The Signed Book" \
    --sections '^Chapter [0-9]+:' --keep-lines >/dev/null 2>&1 || fail "bind of the book to sign"
  osslsigncode sign -certs "$work/signed/cert.pem" -key "$work/signed/key.pem" -n "The Signed Book" \
    -in "$work/signed/plain.exe" -out "$work/signed/book.exe" >"$work/sign.log" 2>&1 || fail "signing: $(cat "$work/sign.log")"
  osslsigncode verify -CAfile "$work/signed/cert.pem" -in "$work/signed/book.exe" >"$work/verify.log" 2>&1 ||
    fail "the signature does not verify: $(tail -5 "$work/verify.log")"
  "$build/bindery" info "$work/signed/book.exe" >"$work/info.log" 2>&1 || fail "bindery info on the signed book: $(cat "$work/info.log")"
  start "$work/signed" "$wine ./book.exe"
  wait_for "Chapter 2: Arrival" && keys Enter && wait_for "The train left at dawn"
  keys q
  wait_file "$work/exit" ""
  [ "$(cat "$work/exit")" = 0 ] || fail "the signed book ended with $(cat "$work/exit")"
  # Bound again from the signed book: the signature goes, the book is new.
  "$build/bindery" build "$work/book.txt" -o "$work/signed/again.exe" --runtime "$work/signed/book.exe" \
    --title "The Signed Book" --sections '^Chapter [0-9]+:' --keep-lines >/dev/null 2>&1 || fail "bind from the signed book"
  osslsigncode verify -CAfile "$work/signed/cert.pem" -in "$work/signed/again.exe" >/dev/null 2>&1 &&
    fail "a book bound from a signed one still claims its signature"
  # The same bytes as the book bound from the runtime, but for the header's
  # checksum (bytes 217 to 220), which the signer set and the bind cleared.
  [ "$(stat -c %s "$work/signed/again.exe")" = "$(stat -c %s "$work/signed/plain.exe")" ] &&
    [ -z "$(cmp -l "$work/signed/again.exe" "$work/signed/plain.exe" | awk '$1 < 217 || $1 > 220')" ] ||
    fail "the book bound from the signed one differs from the unsigned one: $(cmp "$work/signed/again.exe" "$work/signed/plain.exe")"
  resources=$(x86_64-w64-mingw32-windres -i "$work/signed/plain.exe" -O rc 2>&1)
  grep -q 'VALUE "FileDescription", "The Signed Book  ' <<<"$resources" || fail "the version resource: $(grep -i descr <<<"$resources")"
  grep -q 'activeCodePage' <<<"$resources" || fail "the runtime carries no manifest with its code page"
else
  fail "osslsigncode or openssl is not installed (scripts/deps.sh installs them)"
fi

# A book in Cyrillic: its text on the console, its title in the version
# resource (UTF-16 there).
mkdir -p "$work/unicode"
printf -- '---\ntitle: Книга\n---\n# Глава первая\n\nПривет, мир: кириллица.\n' >"$work/unicode/kniga.md"
"$build/bindery" build "$work/unicode/kniga.md" -o "$work/unicode/kniga.exe" >"$work/bind.log" 2>&1 ||
  fail "bind of the Cyrillic book: $(cat "$work/bind.log")"
start "$work/unicode" "$wine ./kniga.exe"
wait_for "Привет, мир: кириллица."
grep -q "^Книга " <<<"$(row 1)" || fail "the title row of the Cyrillic book: $(row 1)"
keys q
wait_file "$work/exit" ""
x86_64-w64-mingw32-windres -i "$work/unicode/kniga.exe" -O rc 2>&1 |
  grep -q 'VALUE "FileDescription", L"\\x041a\\x043d\\x0438\\x0433\\x0430 ' ||
  fail "the Cyrillic title is not the book's description: $(x86_64-w64-mingw32-windres -i "$work/unicode/kniga.exe" -O rc 2>&1 | grep FileDescription)"

# A book whose folder the reader cannot write keeps its place under
# %LOCALAPPDATA%\bindery and resumes after Q. Root writes anywhere, so the
# book runs as another user, with a wine prefix of that user's own.
mkdir -p "$work/shelf" "$work/reader"
cp "$work/windows/book.exe" "$work/shelf/"
chmod 555 "$work/shelf"
as_reader="" prefix="$WINEPREFIX"
if [ "$(id -u)" = 0 ]; then
  as_nobody="setpriv --reuid=65534 --regid=65534 --clear-groups"
  mkdir -p "$build/wine/reader"
  chown 65534:65534 "$build/wine/reader" "$work/reader"
  chmod 755 "$work"
  # The prefix is kept with the build when that user can reach it there; a
  # build under a private folder (a clone in root's home) makes a fresh one.
  prefix="$build/wine/reader/prefix"
  $as_nobody test -w "$build/wine/reader" || prefix="$work/reader/prefix"
  as_reader="$as_nobody env HOME='$work/reader' WINEPREFIX='$prefix'"
  [ -f "$prefix/system.reg" ] || (cd "$work" && eval "$as_reader \"\$wine\" wineboot -i" >/dev/null 2>&1) ||
    fail "wine could not make the reader's prefix"
fi
for run in first second; do
  start "$work" "$as_reader $wine ./shelf/book.exe"
  if [ $run = second ]; then
    wait_for "Continue where you left off last time? (Y/N)" && keys y
    wait_for "The last line of the book."
  else
    wait_for "Chapter 2: Arrival" && keys Enter && press End && wait_for "The last line of the book."
  fi
  keys q
  wait_file "$work/exit" ""
  [ "$(cat "$work/exit")" = 0 ] || fail "the book on the read-only shelf ended with $(cat "$work/exit") ($run run)"
done
[ "$(ls "$work/shelf")" = book.exe ] || fail "the book wrote into its read-only folder: $(ls "$work/shelf")"
ls "$prefix"/drive_c/users/*/AppData/Local/bindery/book-*.CFG >/dev/null 2>&1 ||
  fail "no record under %LOCALAPPDATA%\\bindery: $(ls "$prefix"/drive_c/users/*/AppData/Local 2>&1)"

# A wrong argument: the message on standard error under the book's own name,
# status 2, before any console is needed (wine adds lines of its own there).
(cd "$work/windows" && "$wine" ./book.exe 99 </dev/null >"$work/out" 2>"$work/err") && code=0 || code=$?
[ "$code" = 2 ] || fail "the Windows book ended with $code for colour 99"
grep -qxF "book.exe: Valid colours 0..18" <(tr -d '\r' <"$work/err") ||
  fail "the Windows book's message for colour 99: $(grep -v 'fixme\|err:' "$work/err" | tail -3)"

e2e_finish
