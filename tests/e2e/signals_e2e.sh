#!/usr/bin/env bash
# Signals and job control at the terminal's edge.
#
# Every terminating signal ends the reader the orderly way wherever it waits:
# the terminal comes back usable (echo and line editing on, the main screen,
# the cursor shown), the ConfigFile is saved as on Q unless no page was shown
# yet, and the exit status is 128 + the signal's number (Q still exits 0).
# Ctrl-Z (or SIGTSTP) in an interactive shell gives the prompt back and fg
# brings the same screen; a program started from the book and stopped with
# Ctrl-Z gets its own cooked terminal back after fg.
#
#   tests/e2e/signals_e2e.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_init signals "$@"

mkdir -p "$work/bin"
cat >"$work/bin/quick" <<'SCRIPT'
#!/bin/sh
echo "quick ran"
SCRIPT
cat >"$work/bin/sleeper" <<'SCRIPT'
#!/bin/sh
echo "sleeper started"
exec sleep 30
SCRIPT
cat >"$work/bin/asker" <<'SCRIPT'
#!/bin/sh
printf 'say something: '
read -r answer
echo "got $answer"
SCRIPT
# A program that does not end when told to.
cat >"$work/bin/stubborn" <<'SCRIPT'
#!/bin/sh
trap '' TERM HUP
echo "stubborn started"
while :; do sleep 1; done
SCRIPT
chmod +x "$work/bin/quick" "$work/bin/sleeper" "$work/bin/asker" "$work/bin/stubborn"

bind() {  # name, then the lines on stdin
  cat >"$work/$1.txt"
  "$build/bindery" build "$work/$1.txt" -o "$work/$1" --runtime "$build/bindery-reader" \
    --keep-lines --title "Signal Book" >/dev/null
}
for i in $(seq 1 300); do echo "Line $i"; done | bind book
# A program entry on the second page (top line 23), alone on the screen.
for name in quick sleeper asker stubborn; do
  { for i in $(seq 1 30); do echo "Line $i"; done
    echo "[X:$work/bin/$name]Run the $name"
    for i in $(seq 31 60); do echo "Line $i"; done; } | bind "$name"
done

# A ConfigFile of an earlier run that left the reader at line 45, so that the
# next start asks whether to continue.
earlier_config() {
  { printf '\x00\x0a\x2d\x00\x2c\x00\x00\x00'; head -c 61 /dev/zero; } >"$work/$1.CFG"
}

start() {  # book
  rm -f "$work/exit" "$work/stty" "$work/printer"
  tmux kill-session -t "$session" 2>/dev/null || true
  # After the reader the pane's own shell records the exit status and the
  # terminal settings the reader left behind, then idles so the pane stays.
  tmux new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work' && BINDERY_PRINTER='$work/printer' ./$1; echo \$? >'$work/exit'; stty -a >'$work/stty'; sleep 60"
}
# The reader is the child of this session's pane shell (other sessions may run
# books of the same name).
reader_pid() { pane_child "$1"; }
pane_flag() { tmux display-message -p -t "$session" "#{$1}"; }

# Gets the reader of book $2 to the place $1, where the signal is to arrive.
# (For "resume" an earlier ConfigFile must be there before the start.)
go_to() {
  case $1 in
    text)
      wait_for "Line 1"
      keys PageDown PageDown
      wait_for "L:   67" ;;
    resume)
      wait_for "Continue where you left off last time? (Y/N)" ;;
    prompt)
      wait_for "Line 1"
      keys PageDown
      wait_for "Run the quick"
      keys X
      wait_for "Press any key to return to text viewer" ;;
    child)
      wait_for "Line 1"
      keys PageDown
      wait_for "Run the $2"
      keys X
      wait_for "$2 started" ;;
    print)  # P, Epson, whole text, length 66, pause yes, plain line drawing
      wait_for "Line 1"
      keys P
      keys Enter
      keys W
      keys Enter
      keys Y
      keys Enter
      wait_for "Continue with next page" ;;
  esac
}

check_end() {  # what, status, saved top line or "unchanged", book
  local what=$1 cfg="$work/$4.CFG"
  for _ in $(seq 1 100); do
    [ -s "$work/stty" ] && break
    sleep 0.1
  done
  [ "$(cat "$work/exit" 2>/dev/null)" = "$2" ] || fail "$what: exit status $(cat "$work/exit" 2>/dev/null), expected $2"
  grep -qw -- "echo" "$work/stty" || fail "$what: echo is off after the reader"
  grep -qw -- "icanon" "$work/stty" || fail "$what: line editing is off after the reader"
  [ "$(pane_flag alternate_on)" = 0 ] || fail "$what: still on the alternate screen"
  [ "$(pane_flag cursor_flag)" = 1 ] || fail "$what: the cursor is hidden"
  [ "$(pane_flag mouse_any_flag)" = 0 ] || fail "$what: the mouse is still reported"
  if [ "$3" = unchanged ]; then
    cmp -s "$cfg" "$work/config.before" || fail "$what: the ConfigFile changed"
  elif [ -f "$cfg" ]; then
    local size top
    size=$(stat -c %s "$cfg")
    [ "$size" = 69 ] || fail "$what: ConfigFile is $size bytes"
    top=$(od -An -tu2 -j2 -N2 "$cfg" | tr -d ' ')
    [ "$top" = "$3" ] || fail "$what: saved position $top, expected $3"
  else
    fail "$what: no ConfigFile saved"
  fi
}

# What ends the run × where the reader is -> exit status, saved top line.
# "kill:SIG" is a signal sent to the reader, "key:K" a key typed. At "child"
# the signal is passed on to the program, which gets a moment to end (and is
# killed when it does not): the book ends within a second either way.
while read -r action where book status saved <&3; do
  what="$action at $where"
  rm -f "$work/$book.CFG"
  [ "$where" = resume ] && earlier_config "$book"
  start "$book"
  go_to "$where" "$book"
  cp "$work/$book.CFG" "$work/config.before" 2>/dev/null || rm -f "$work/config.before"
  reader=$(reader_pid "$book")
  sent=$(date +%s%N)
  case $action in
    kill:*) kill -s "${action#kill:}" "$reader" ;;
    key:*) keys "${action#key:}" ;;
  esac
  if [ "$where" = child ]; then
    for _ in $(seq 1 30); do
      kill -0 "$reader" 2>/dev/null || break
      sleep 0.05
    done
    took=$((($(date +%s%N) - sent) / 1000000))
    [ "$took" -lt 1000 ] || fail "$what: the book took $took ms to end"
  fi
  check_end "$what" "$status" "$saved" "$book"
  grep -qF "Press any key to return" <<<"$(screen)" && fail "$what: the return prompt is left on the screen"
  if [ "$where" = print ]; then
    grep -q "Line 54" "$work/printer" || fail "$what: the first page was not printed"
    grep -q "Line 55" "$work/printer" && fail "$what: printing went on after the signal"
  fi
done 3<<'CASES'
kill:TERM text   book    143 45
kill:HUP  text   book    129 45
kill:INT  text   book    130 45
kill:QUIT text   book    131 45
kill:USR1 text   book    138 45
kill:ALRM text   book    142 45
kill:PIPE text   book    141 45
key:q     text   book    0   45
kill:HUP  resume book    129 unchanged
kill:TERM resume book    143 unchanged
kill:TERM prompt quick   143 23
kill:QUIT prompt quick   131 23
kill:TERM child  sleeper 143 23
kill:HUP  child  sleeper 129 23
kill:TERM child  stubborn 143 23
kill:TERM print  book    143 1
CASES

# While a program runs, an interrupt or a quit is the program's (the
# keyboard's signals reach the whole group): the book lets it pass.
rm -f "$work/sleeper.CFG"
start sleeper
go_to child sleeper
reader=$(reader_pid sleeper)
kill -s INT "$reader"
sleep 0.3
kill -0 "$reader" 2>/dev/null || fail "SIGINT while a program ran ended the book"
kill "$(pgrep -P "$reader" -x sleep)"
wait_for "Press any key to return to text viewer"
keys Space
keys q
check_end "q after an interrupt at a program" 0 23 sleeper

# Keys typed while a program runs, and not read by it, are not the reader's:
# they neither answer the return prompt nor run a command (q would quit).
rm -f "$work/sleeper.CFG"
start sleeper
go_to child sleeper
reader=$(reader_pid sleeper)
[ "$(pane_flag mouse_any_flag)" = 0 ] || fail "the mouse is reported while a program runs"
keys x q
kill "$(pgrep -P "$reader" -x sleep)"
wait_for "Press any key to return to text viewer"
sleep 0.3
grep -qF "Press any key to return" <<<"$(screen)" || fail "keys typed at the program answered the prompt"
keys Space
wait_for "Run the sleeper"
sleep 0.3
kill -0 "$reader" 2>/dev/null || fail "a key typed at the program quit the reader"
keys q
check_end "q after a program" 0 23 sleeper

# Job control in an interactive shell.
shell() {
  rm -f "$work"/*.CFG  # no resume question
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work' && PS1='shell\$ ' exec bash --norc --noprofile -i"
  wait_for 'shell$'
}
wait_for_stop() {  # what, pid...
  local what=$1 pid
  shift
  wait_for "Stopped"
  for pid in "$@"; do
    [[ "$(ps -o stat= -p "$pid")" == T* ]] || fail "$what: process $pid is not stopped"
  done
  [ "$(pane_flag alternate_on)" = 0 ] || fail "$what: the shell is left on the alternate screen"
  [ "$(pane_flag cursor_flag)" = 1 ] || fail "$what: the shell is left without a cursor"
  [ "$(pane_flag mouse_any_flag)" = 0 ] || fail "$what: the shell is left with the mouse reported"
  rm -f "$work/stty.stopped"
  keys "stty -a >'$work/stty.stopped'" Enter
  wait_file "$work/stty.stopped" "speed"
  grep -qw -- "echo" "$work/stty.stopped" || fail "$what: the shell got the terminal without echo"
  grep -qw -- "icanon" "$work/stty.stopped" || fail "$what: the shell got the terminal without line editing"
}
wait_for_screen() {  # what, picture
  for _ in $(seq 1 100); do
    [ "$(screen)" = "$2" ] && return 0
    sleep 0.1
  done
  fail "$1: the screen did not come back as it was"
  diff <(echo "$2") <(screen) || true
}

# The reader itself, stopped by Ctrl-Z or by SIGTSTP from outside.
for how in ctrl-z sigtstp; do
  shell
  keys "./book" Enter
  wait_for "Line 1"
  keys PageDown
  wait_for "L:   45"
  picture=$(screen)
  reader=$(reader_pid book)
  case $how in
    ctrl-z) keys C-z ;;
    sigtstp) kill -s TSTP "$reader" ;;
  esac
  wait_for_stop "$how" "$reader"
  keys fg Enter
  wait_for_screen "$how" "$picture"
  keys PageDown  # the keys are the reader's again, raw
  wait_for "L:   67"
  keys q
  keys 'echo "status $?"' Enter
  wait_for "status 0"
done

# Ctrl-Z wherever the book waits for a key: the section menu, the Find
# prompt, the quit question, the help screen, the info box and the resume
# question; fg brings the same screen, and the wait goes on.
for i in 1 2 3; do printf 'Chapter %d\n\n' "$i"; for j in $(seq 1 40); do echo "Line $j of $i"; done; done |
  bind chapters
"$build/bindery" build "$work/chapters.txt" -o "$work/chapters" --runtime "$build/bindery-reader" \
  --keep-lines --title "Signal Book" --sections '^Chapter' >/dev/null
printf 'Help for the stops: any key leaves\r\n' >"$work/HELP.DOC"
stop_at() {  # what, book, the keys that get there, the text the screen shows then
  local what=$1 book=$2 to=$3 shows=$4
  shell
  [ "$what" = resume ] && earlier_config "$book"
  keys "./$book" Enter
  if [ -n "$to" ]; then
    wait_for "Line 1" || return
    # shellcheck disable=SC2086
    keys $to
  fi
  wait_for "$shows" || return
  sleep 0.2
  local picture reader
  picture=$(screen)
  reader=$(reader_pid "$book")
  keys C-z
  wait_for_stop "Ctrl-Z at $what" "$reader"
  keys fg Enter
  wait_for_screen "Ctrl-Z at $what" "$picture"
  kill -TERM "$reader" 2>/dev/null || true
  wait_for "shell\$"
}
stop_at menu chapters "" "Select with arrow keys"
stop_at find book "F" "Text to find:"
stop_at quit book "Escape" "Quit? (Y/N)"
stop_at help book "H" "Help for the stops"
stop_at info book "I" "Signal Book"
stop_at resume book "" "Continue where you left off last time? (Y/N)"

# A program started from the book, stopped with Ctrl-Z: both stop, and after
# fg the program has its cooked terminal (echo, Enter ends the line).
shell
keys "./asker" Enter
wait_for "Line 1"
keys PageDown
wait_for "Run the asker"
keys X
wait_for "say something:"
reader=$(reader_pid asker)
child=$(pgrep -P "$reader")
keys C-z
wait_for_stop "a program" "$reader" "$child"
keys fg Enter
keys hello Enter
wait_for "got hello"
wait_for "Press any key to return to text viewer"
keys Space
wait_for "Run the asker"
keys q
keys 'echo "status $?"' Enter
wait_for "status 0"

e2e_finish
