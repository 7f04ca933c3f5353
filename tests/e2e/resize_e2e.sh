#!/usr/bin/env bash
# The sample book resized in a real terminal (tmux): narrowed to 70 columns
# and widened again, the bars come back whole; shrunk below 80 x 24, the
# reader shows one line that says so and takes no key, and at 80 x 25 again
# the screen is what it was, in the text view, in the section menu and with
# the Find prompt open on typed text; a taller terminal gets the prompt on
# its new last row at once. $1 is the build directory.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_init resize "$@"

cp "$build/manual" "$work/manual"
tmux new-session -d -s "$session" -x 80 -y 25 \
  "cd '$work' && ./manual; echo 'reader ended'; sleep 60"
# The pane keeps the size we give it, whatever a client would want.
tmux set-option -t "$session" window-size manual

size() { tmux resize-window -t "$session" -x "$1" -y "$2"; }
# The screen with its colours as they show: the foreground of a blank, which
# shows nothing, is left out.
looks() {
  colours | perl -CSD -pe '
    our ($fg, $bg, %attr, $shown);
    sub sgr {
      my @p = split /;/, ($_[0] eq "" ? "0" : $_[0]);
      while (@p) {
        my $n = shift @p;
        if ($n == 0) { ($fg, $bg, %attr) = ("", "") }
        elsif ($n == 38 || $n == 48) { my $v = shift(@p) == 5 ? shift @p : join ":", splice @p, 0, 3;
                                       if ($n == 38) { $fg = $v } else { $bg = $v } }
        elsif ($n == 39) { $fg = "" } elsif ($n == 49) { $bg = "" }
        elsif (($n >= 30 && $n <= 37) || ($n >= 90 && $n <= 97)) { $fg = $n }
        elsif (($n >= 40 && $n <= 47) || ($n >= 100 && $n <= 107)) { $bg = $n }
        elsif ($n >= 21 && $n <= 29) { delete $attr{$n - 20}; delete $attr{1} if $n == 22 }
        else { $attr{$n} = 1 }
      }
      "";
    }
    s{\e\[([0-9;]*)m|(.)}{
      if (!defined $2) { sgr($1) } else {
        my $look = ($2 eq " " && !$attr{4} && !$attr{7}) ? "bg $bg" : "fg $fg bg $bg " . join(",", sort keys %attr);
        my $out = $look eq ($shown // "") ? $2 : "<$look>$2";
        $shown = $look;
        $out;
      }
    }ge;'
}
small() { echo "The terminal is $1 x $2; the book needs at least 80 x 24"; }

# Waits until the whole screen is `want` (plain, or with the colours that
# show when the third argument is -e), for up to 10 seconds.
wait_screen() {
  local want=$1 what=$2 got
  for _ in $(seq 1 100); do
    if [ "${3:-}" = -e ]; then got=$(looks); else got=$(screen); fi
    [ "$got" = "$want" ] && return 0
    sleep 0.1
  done
  fail "$what: the screen did not come back as it was"
  diff <(echo "$want") <(echo "$got") || true
  return 1
}

# While too small: nothing but the message, centred on its row.
check_small() {  # columns, rows
  local message line text
  message=$(small "$1" "$2")
  wait_for "$message"
  text=$(screen)
  line=$(grep -nF -- "$message" <<<"$text" | cut -d: -f1)
  [ "$line" = $((($2 + 1) / 2)) ] || fail "the message is on row $line of $2"
  [ "$(grep -c . <<<"$text")" = 1 ] || fail "more than the message is shown: $text"
}

# Waits until row `1` no longer shows `2`, for up to 10 seconds.
wait_change() {
  for _ in $(seq 1 100); do
    [ "$(row "$1")" != "$2" ] && return 0
    sleep 0.1
  done
  fail "row $1 never changed from '$2'"
  return 1
}

hint='Select with arrow keys, Enter to accept, <C>ancel, Escape or "Q" to quit'

# The first start opens the menu; Enter reads the first section.
wait_for "$hint"
keys Enter
wait_for "<F>ind, <R>epeat"
before=$(row 25)
keys PageDown
wait_change 25 "$before"
page=$(screen)

# Narrow and widen: columns 71 to 80 of both bars are there again.
size 70 25
check_small 70 25
size 80 25
wait_screen "$page" "narrowed to 70 columns and back"
grep -qE '<I>nfo *$' <<<"$(row 1)" || fail "title bar without its hint: '$(row 1)'"
grep -qE '<Q>uit *$' <<<"$(row 25)" || fail "status bar without its end: '$(row 25)'"

# Text view: shrunk below 80 x 24, keys are dropped (q would quit).
size 80 20
check_small 80 20
keys q PageDown
size 80 25
wait_screen "$page" "text view shrunk and restored"

# Section menu, the bar on its second item.
keys Escape
wait_for "$hint"
before=$(looks)
keys Down
for _ in $(seq 1 100); do
  [ "$(looks)" != "$before" ] && break
  sleep 0.1
done
menu=$(looks)
size 80 15
check_small 80 15
keys Down Enter
size 80 25
wait_screen "$menu" "section menu shrunk and restored" -e

# Find prompt with typed text: shrunk, keys dropped, back with the text.
keys Enter
wait_for "<F>ind, <R>epeat"
keys f
keys -l chap
wait_for " Text to find: chap"
size 70 20
check_small 70 20
keys -l xyz
size 80 25
wait_for " Text to find: chap "
keys -l ter
wait_for " Text to find: chapter "
[ "$(row 25 | cut -c1-23)" = " Text to find: chapter " ] || fail "prompt row: '$(row 25)'"
[ "$(tmux display-message -p -t "$session" '#{cursor_x},#{cursor_y}')" = 22,24 ] ||
  fail "cursor not after the typed text"

# Taller at once: the prompt moves to the new last row, no key needed.
size 80 30
for _ in $(seq 1 100); do
  [ "$(row 30 | cut -c1-23)" = " Text to find: chapter " ] && break
  sleep 0.1
done
[ "$(row 30 | cut -c1-23)" = " Text to find: chapter " ] || fail "prompt not on row 30: '$(row 30)'"
[ "$(tmux display-message -p -t "$session" '#{cursor_x},#{cursor_y}')" = 22,29 ] ||
  fail "cursor not on the new last row"
prompt=$(row 30)
keys Escape
wait_change 30 "$prompt"
keys q
wait_for "reader ended"

e2e_finish
