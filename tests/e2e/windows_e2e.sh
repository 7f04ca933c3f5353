#!/usr/bin/env bash
# The Windows half's unit tests under wine, then a book bound for
# windows-x86_64 read under wine in a real terminal (wine
# turns the console into terminal output): the same screens as the Linux
# book's, cell for cell, for a script of keys (the section menu, paging,
# a search); an [X entry that runs cmd /c echo on the same console, with the
# prompt below its output and the page back after a key; Q, the exit status
# and the ConfigFile beside book.exe; a printout to BINDERY_PRINTER and a
# file sent from the book: the same bytes as the Linux book's, the file with
# CR LF line ends.
#
#   tests/e2e/windows_e2e.sh BUILD_DIR
set -uo pipefail  # no -e: a failed check is counted, and the later ones still run
. "$(dirname "$0")/lib.sh"
e2e_init windows "$@"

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

# A wrong argument: the message on standard error under the book's own name,
# status 2, before any console is needed (wine adds lines of its own there).
(cd "$work/windows" && "$wine" ./book.exe 99 </dev/null >"$work/out" 2>"$work/err") && code=0 || code=$?
[ "$code" = 2 ] || fail "the Windows book ended with $code for colour 99"
grep -qxF "book.exe: Valid colours 0..18" <(tr -d '\r' <"$work/err") ||
  fail "the Windows book's message for colour 99: $(grep -v 'fixme\|err:' "$work/err" | tail -3)"

e2e_finish
