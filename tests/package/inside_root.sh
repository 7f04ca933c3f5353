#!/usr/bin/env bash
# The part of debian_install_check.sh that runs inside the fresh root, as its
# root user; @DEB@ and @VERSION@ are filled in with the package's file and
# version. Every check is counted, and the later ones still run.
set -uo pipefail
deb=@DEB@
version=@VERSION@
failures=0
fail() { echo "FAIL: package: $*"; failures=$((failures + 1)); }
step() { echo "== $*"; }
as_reader() { runuser -u reader -- env HOME=/home/reader "$@"; }

step "installing the package with apt, into a root that has nothing else"
apt-get update -qq || { echo "apt-get update failed"; exit 1; }
apt-get install -y -qq --no-install-recommends "$deb" >/tmp/apt-install.log 2>&1 ||
  { cat /tmp/apt-install.log; echo "FAIL: package: apt could not install $deb"; exit 1; }
grep -E "^(Setting up|Unpacking) " /tmp/apt-install.log | sed 's/^/  /'
[ "$(dpkg-query -W -f='${Version}' bindery)" = "$version" ] || fail "dpkg knows another version"

useradd -m -s /bin/bash reader
cd /home/reader || exit 1

step "binding, checking and describing the shipped manuscript with the installed bindery"
[ "$(command -v bindery)" = /usr/bin/bindery ] || fail "bindery is not on PATH"
[ "$(as_reader bindery --version)" = "bindery $version" ] || fail "bindery --version: $(as_reader bindery --version 2>&1)"
as_reader bindery build /usr/share/bindery/manual.md -o /home/reader/manual >/tmp/build.log 2>&1 ||
  { cat /tmp/build.log; fail "bindery build failed"; }
grep -q "manual" /tmp/build.log || fail "the build said nothing of its book"
as_reader bindery check /usr/share/bindery/manual.md >/tmp/check.log 2>&1 ||
  { cat /tmp/check.log; fail "bindery check failed"; }
info=$(as_reader bindery info /home/reader/manual 2>&1) || fail "bindery info failed"
grep -qx "Target: linux-$(uname -m)" <<<"$info" || fail "bindery info names no target of this machine"
grep -qx "Runtime: bindery $version" <<<"$info" || fail "bindery info names another version: $(grep Runtime <<<"$info")"
# Every runtime the package holds binds a book: the tool finds them beside it.
for target in $(bindery --help | sed -n '/^Targets/,$ s/^  \([a-z0-9_-]*\).*/\1/p'); do
  as_reader bindery build /usr/share/bindery/manual.md --target "$target" -o "/home/reader/manual-$target" \
    >/dev/null 2>&1 || fail "no book for $target"
done

step "installing what the rest of the check uses (tmux, man-db, bash-completion)"
apt-get install -y -qq --no-install-recommends tmux man-db bash-completion >/tmp/apt-tools.log 2>&1 ||
  { cat /tmp/apt-tools.log; echo "FAIL: package: apt could not install the tools of the check"; exit 1; }

tmux_() { as_reader tmux -S /tmp/tmux-reader "$@"; }
screen() { tmux_ capture-pane -p -t check; }
wait_for() {  # text, what it shows
  for _ in $(seq 1 100); do
    grep -qF -- "$1" <<<"$(screen)" && return 0
    sleep 0.1
  done
  fail "the screen never showed $2 ('$1')"
  screen
  return 1
}

step "binding a Markdown file of its own, and reading the book's first page in tmux"
cat >/home/reader/story.md <<'EOF'
---
title: A Test of the Package
---
# The first chapter

The installed bindery bound this page, and the book shows it first.

A second paragraph says that the book is a program of its own.
EOF
chown reader: /home/reader/story.md
as_reader bindery build /home/reader/story.md -o /home/reader/story >/tmp/story.log 2>&1 ||
  { cat /tmp/story.log; fail "bindery build of a Markdown file failed"; }
tmux_ new-session -d -s check -x 80 -y 25 "cd /home/reader && ./story; echo book-ended-\$?; sleep 60"
wait_for "The installed bindery bound this page" "the book's first page"
screen | sed 's/^/  | /'
grep -q "A Test of the Package" <<<"$(screen | sed -n 1p)" || fail "the title row does not show the book's title"
[ "$(screen | sed -n 2p)" = "        The first chapter" ] || fail "the first text row is not the heading at the margin"
grep -qF "A second paragraph says that the book is a program of its own." <<<"$(screen)" ||
  fail "the first page lacks its last paragraph"
# H: the help text, found in /usr/share/bindery (nothing along PATH or here
# holds one).
tmux_ send-keys -t check H
help_line=$(grep -m1 ':' /usr/share/bindery/HELP.DOC | cut -d: -f1 | tr -d '\r')
wait_for " Help " "the help panel" && wait_for "$help_line" "a line of the installed HELP.DOC"
tmux_ send-keys -t check Space  # any key closes the panel
sleep 0.3
tmux_ send-keys -t check Q
wait_for "book-ended-0" "the book ending on Q"
tmux_ kill-session -t check

step "man bindery"
page=$(as_reader env MANPAGER=cat MANWIDTH=80 man bindery 2>&1) || fail "man bindery failed"
grep -q "bind a manuscript into a self-contained terminal book" <<<"$page" || { fail "man bindery shows no page"; head -5 <<<"$page"; }
grep -qF "bindery $version" <<<"$page" || fail "the manual page does not name version $version"

step "bash completion, in the reader's own interactive shell"
tmux_ new-session -d -s check -x 80 -y 25 "bash -i"
wait_for '$' "a shell prompt"
# (capture-pane drops the blanks at a row's end: the space a completion
# adds after a word is not seen.)
tmux_ send-keys -t check "bindery b" Tab
wait_for "bindery build" "the command completed"
tmux_ send-keys -t check -- "--lay" Tab
wait_for "bindery build --layout" "the option completed"
tmux_ send-keys -t check Tab Tab
wait_for "classic" "the layouts offered" && wait_for "large" "the layouts offered"
tmux_ send-keys -t check C-u "bindery build --target " Tab Tab
wait_for "linux-$(uname -m | sed 's/aarch64/arm64/')" "the installed targets offered"
tmux_ send-keys -t check C-u "bindery info man" Tab
wait_for "bindery info manual" "a book's file name completed"
tmux_ kill-server

step "removing the package"
dpkg -L bindery >/tmp/listed
sed 's/^/  /' /tmp/listed
apt-get remove -y -qq bindery >/tmp/apt-remove.log 2>&1 || { cat /tmp/apt-remove.log; fail "apt remove failed"; }
dpkg-query -W -f='${db:Status-Abbrev}' bindery 2>/dev/null | grep -q '^[ri]' && fail "dpkg still holds bindery"
left=0
while IFS= read -r path; do
  [ "$path" = /. ] && continue  # the root itself, which every package lists
  [ -e "$path" ] || [ -L "$path" ] || continue
  # A directory stays when another package has files in it.
  if [ -d "$path" ] && [ ! -L "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1; then continue; fi
  fail "left behind: $path"
  left=$((left + 1))
done </tmp/listed
echo "  $(wc -l </tmp/listed) paths listed by dpkg -L, $left of them left"
# The reader's own files (the books bound here, their state) go with the
# user; after that nothing in the root bears the package's name.
userdel -r reader 2>/dev/null
stray=$(find / -xdev -iname '*bindery*' ! -path "$deb" 2>/dev/null)
[ -z "$stray" ] || fail "files of bindery are left: $stray"

if ((failures > 0)); then
  echo "package: $failures checks failed"
  exit 1
fi
echo "package: installed, used and removed cleanly"
