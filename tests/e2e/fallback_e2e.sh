#!/usr/bin/env bash
# Terminal types the terminfo database does not know, an empty or unset TERM,
# and no database at all: the sample book still opens with its full look (the
# same text as on a terminal the database knows, in its 16 colours), quits on
# Q and gives the terminal back to the shell; bindery-keytest --terminal names
# the description used and the character set. Without a database (a private
# mount namespace hides it) the runtime's own entry is used, read from memory,
# TERM=dumb is still refused, and a program the book runs sees the user's TERM
# and TERMINFO and nothing left in the temporary directory; in a root that
# holds nothing but the book it opens all the same.
#
#   tests/e2e/fallback_e2e.sh BUILD_DIR
set -uo pipefail  # no -e: a failed check is counted, and the later ones still run
. "$(dirname "$0")/lib.sh"
e2e_init fallback "$@"
keytest="$build/bindery-keytest"

cp "$build/manual" "$work/manual"
mkdir -p "$work/tmp" "$work/bin" "$work/user-terminfo"

# Runs its arguments with every terminfo directory hidden; meant to be run
# through unshare -m, so the mounts are private to it.
cat > "$work/nodb" <<'SCRIPT'
#!/bin/sh
for d in /etc/terminfo /lib/terminfo /usr/lib/terminfo /usr/share/terminfo; do
  [ -d "$d" ] && { mount -t tmpfs none "$d" || exit 99; }
done
if infocmp xterm-256color >/dev/null 2>&1; then echo "nodb: a terminfo database is still visible"; exit 98; fi
exec "$@"
SCRIPT
chmod +x "$work/nodb"
nodb_works=0
unshare -m "$work/nodb" true 2>/dev/null && nodb_works=1

# A shell in the pane, so that what the book leaves behind when it ends shows
# too. HOME is the scratch directory, so no ~/.terminfo takes part; no history
# file is written there as the scratch directory is removed.
start_shell() {
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x 80 -y 25 -c "$work" \
    "env -u TERMINFO -u TERMINFO_DIRS -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 HOME='$work' HISTFILE= PS1='$ ' bash --norc --noprofile"
}
type_line() { tmux send-keys -t "$session" "$1" Enter; }

# The line bindery-keytest --terminal prints for a mode (db, none) and the
# environment arguments the program is started with.
expected_description() {
  local term place
  case "$2" in
    "-u TERM") term="" place="an unset TERM" ;;
    "TERM=") term="" place="an empty TERM" ;;
    *) term=${2#TERM=} place=${2#TERM=} ;;
  esac
  if [ "$1" = none ]; then
    echo "xterm-256color built in, in place of $place"
  elif [ -n "$term" ] && infocmp "$term" >/dev/null 2>&1; then
    echo "$term (system database)"  # a machine with the extra terminfo entries
  else
    echo "xterm-256color from the system database, in place of $place"
  fi
}

# Colours of the first screen: the banner's bright white and bright yellow on
# blue (only 16 colours have them) and the menu's black-on-grey highlight.
first_screen_colours=($'\e[97m\e[44m' $'\e[93m' $'\e[30m\e[47mWelcome')
has_first_screen_colours() {  # what
  local painted
  painted=$(colours)
  for code in "${first_screen_colours[@]}"; do
    case "$painted" in *"$code"*) ;; *) fail "$1: colour $(cat -v <<<"$code") missing" ;; esac
  done
}

# The first screen on a terminal type the database knows. (Its cells are not
# compared with escapes and all: where the description can erase a line in
# the background colour, blanks come out with the terminal's default
# foreground, which looks the same.)
start_shell
rm -f "$work/manual.CFG"
type_line "TERM=tmux-256color ./manual; echo EXIT=\$?"
wait_for "Select with arrow keys"
reference=$(screen)
has_first_screen_colours "reference"
tmux send-keys -t "$session" Q
wait_for "EXIT=0"

cases=(  # mode, then the environment arguments
  "db TERM=xterm-kitty"
  "db TERM=alacritty"
  "db TERM=foot"
  "db TERM=wezterm"
  "db TERM=bindery-no-such-terminal"
  "db TERM="
  "db -u TERM"
  "none TERM=xterm-kitty"
  "none TERM="
)
for c in "${cases[@]}"; do
  read -r mode envargs <<<"$c"
  prefix=""
  if [ "$mode" = none ]; then
    if [ "$nodb_works" = 0 ]; then
      echo "note: unshare -m is not permitted here; skipping '$envargs' without a terminfo database"
      continue
    fi
    prefix="unshare -m $work/nodb "
  fi
  start_shell
  rm -f "$work/manual.CFG"
  type_line "${prefix}env $envargs $keytest --terminal; echo DONE=\$?"
  wait_for "DONE=0" || continue
  want=$(expected_description "$mode" "$envargs")
  # The two rows printed just before DONE: the description, then the
  # character set (each fits one row). Rows are not joined: a command line of
  # exactly the pane's width counts as wrapped, and joining would glue the
  # description to it.
  got=$(grep -B2 -x "DONE=0" <<<"$(screen)" | head -n 1)
  [ "$got" = "$want" ] || fail "$c: described as '$got', expected '$want'"
  got=$(grep -B1 -x "DONE=0" <<<"$(screen)" | head -n 1)
  [ "$got" = "characters in UTF-8 (LANG=C.UTF-8)" ] || fail "$c: the character set given as '$got'"

  type_line "${prefix}env $envargs ./manual; echo EXIT=\$?"
  wait_for "Select with arrow keys" || continue
  [ "$(screen)" = "$reference" ] || { fail "$c: the first screen differs from the reference"; screen; }
  has_first_screen_colours "$c"
  tmux send-keys -t "$session" Q
  wait_for "EXIT=0" || continue
  # Echo and line editing are back: the shell shows what is typed and runs it.
  type_line "echo back-\$((6 * 7))"
  wait_for "back-42"
done

if [ "$nodb_works" = 1 ]; then
  # TERM=dumb says there is no screen, database or not.
  start_shell
  type_line "unshare -m $work/nodb env TERM=dumb ./manual; echo EXIT=\$?"
  wait_for "EXIT=1" && {
    # (The message is longer than a row: the pane wraps it.)
    case "$(screen | tr -d '\n')" in *'manual: the terminal type "dumb" cannot place the cursor; a full-screen terminal is needed'*EXIT=1*) ;;
      *) fail "TERM=dumb without a database was not refused"; screen ;; esac
  }

  # A program run from the book gets the environment the book was started
  # with, and the entry's temporary directory is gone by then.
  cat > "$work/bin/showenv" <<SCRIPT
#!/bin/sh
{ echo "TERM=\${TERM-unset} TERMINFO=\${TERMINFO-unset}"; ls -A "\$TMPDIR"; } > "$work/childenv"
SCRIPT
  chmod +x "$work/bin/showenv"
  echo "[X:$work/bin/showenv]Show the environment a program gets" > "$work/env.txt"
  "$build/bindery" build "$work/env.txt" -o "$work/envbook" --runtime "$build/bindery-reader" --keep-lines >/dev/null
  for terminfo in unset "$work/user-terminfo"; do
    setting=""
    [ "$terminfo" != unset ] && setting="TERMINFO=$terminfo"
    start_shell
    rm -f "$work/childenv" "$work/envbook.CFG"
    type_line "unshare -m $work/nodb env TERM=xterm-kitty TMPDIR=$work/tmp $setting ./envbook; echo EXIT=\$?"
    wait_for "Show the environment" || continue
    tmux send-keys -t "$session" X
    wait_for "Press any key to return" || continue
    first=$(head -n 1 "$work/childenv")
    [ "$first" = "TERM=xterm-kitty TERMINFO=$terminfo" ] || fail "TERMINFO $terminfo: the program saw '$first'"
    if grep -q bindery-terminfo "$work/childenv"; then fail "TERMINFO $terminfo: the entry's directory was left"; fi
    tmux send-keys -t "$session" Space
    wait_for "Show the environment" || continue
    tmux send-keys -t "$session" q
    wait_for "EXIT=0"
    [ -z "$(ls -A "$work/tmp")" ] || fail "TERMINFO $terminfo: left in TMPDIR: $(ls -A "$work/tmp")"
  done
else
  echo "note: unshare -m is not permitted here; skipping TERM=dumb and the program's environment without a database"
fi

# A root that holds nothing but the book: no terminfo database, no locale
# data, no /tmp, no /proc. The book reads its built-in description from
# memory and writes UTF-8 itself, so it shows its full look; bindery-keytest
# runs there as well.
mkdir -p "$work/root"
cp "$build/manual" "$work/root/manual"
chroot=$(command -v chroot || true)
if [ -n "$chroot" ] && "$chroot" "$work/root" /manual 77 2>/dev/null; [ "$?" = 2 ]; then
  start_shell
  type_line "env -i TERM=xterm-kitty LANG=C.UTF-8 $chroot $work/root /manual; echo EXIT=\$?"
  if wait_for "Select with arrow keys"; then
    [ "$(screen)" = "$reference" ] || { fail "a root with only the book: the first screen differs from the reference"; screen; }
    has_first_screen_colours "a root with only the book"
    tmux send-keys -t "$session" Q
    wait_for "EXIT=0"
  fi
  # bindery-keytest, which tells what a book makes of the terminal, starts
  # there too: it needs nothing from the system, as the book does.
  cp "$keytest" "$work/root/keytest"
  type_line "clear; env -i TERM=xterm-kitty LANG=C.UTF-8 $chroot $work/root /keytest --terminal; echo KEYTEST=\$?"
  wait_for "KEYTEST=0" && { screen | grep -qx "xterm-256color built in, in place of xterm-kitty" ||
    { fail "bindery-keytest in the root with only itself: $(screen | grep -v '^$' | tail -3)"; }; }
else
  echo "note: chroot is not permitted here; skipping the root that holds only the book"
fi

e2e_finish
