#!/usr/bin/env bash
# Books for every installed target, as a reader on that machine gets them:
# each runtime is a static executable (no program interpreter, no shared
# library); a book bound for another target with --target runs under
# qemu-user in a real terminal (first page, a few keys, Q, the terminal
# given back); a book starts without /proc; and a book that cannot read its
# own file says which file and why, under its own name.
#
#   tests/e2e/targets_e2e.sh BUILD_DIR
set -uo pipefail  # no -e: a failed check is counted, and the later ones still run
. "$(dirname "$0")/lib.sh"
e2e_init targets "$@"

declare -A qemu=([linux-arm64]=qemu-aarch64 [linux-armhf]=qemu-arm [linux-x86_64]=qemu-x86_64)

runtimes=("$build"/bindery-reader "$build"/bindery-reader-linux-*)
for r in "${runtimes[@]}"; do
  [ -f "$r" ] || continue
  headers=$(readelf -lW "$r" 2>&1)
  grep -q "INTERP" <<<"$headers" && fail "$(basename "$r") asks for a program interpreter"
  dynamic=$(readelf -d "$r" 2>&1)
  grep -q "There is no dynamic section" <<<"$dynamic" || fail "$(basename "$r") has a dynamic section"
done

help=$("$build/bindery" --help)
cross=()
for r in "$build"/bindery-reader-linux-*; do
  [ -f "$r" ] || continue
  target=${r##*/bindery-reader-}
  cross+=("$target")
  grep -qx "  $target" <<<"$help" || fail "bindery --help does not list $target"
done

cat >"$work/book.txt" <<'EOF'
Chapter 1: Departure

The train left at dawn, and the first page of the book says so.

Chapter 2: Arrival

The second chapter is where the reader lands after a PgDn or two.
EOF
for i in $(seq 1 60); do echo "Line $i of the long road." >>"$work/book.txt"; done
echo "The last line of the book." >>"$work/book.txt"

# Runs a book in a fresh session and waits for its first page.
start() {  # command...
  rm -f "$work/exit" "$work/stty"
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x 80 -y 25 \
    "cd '$work' && $*; echo \$? >'$work/exit'; stty -a >'$work/stty'; sleep 60"
}
# Waits for the book to end, then checks its status and the terminal it left.
ended() {  # label
  wait_file "$work/exit" "" || return
  for _ in $(seq 1 50); do [ -s "$work/stty" ] && break; sleep 0.1; done
  [ "$(cat "$work/exit")" = 0 ] || fail "$1: exit status $(cat "$work/exit")"
  grep -qw -- "echo" "$work/stty" || fail "$1: echo is off after the book"
  grep -qw -- "icanon" "$work/stty" || fail "$1: line editing is off after the book"
}

for target in "${cross[@]}"; do
  runner=${qemu[$target]:-}
  if ! command -v "$runner" >/dev/null; then
    fail "$target: $runner is not installed"
    continue
  fi
  rm -f "$work/$target.CFG"
  "$build/bindery" build "$work/book.txt" -o "$work/$target" --target "$target" \
    --sections '^Chapter [0-9]+:' >"$work/bind.log" 2>&1 || { fail "$target: bind failed: $(cat "$work/bind.log")"; continue; }
  grep -q "for $target in the classic layout:" "$work/bind.log" || fail "$target: the bind did not name the target: $(cat "$work/bind.log")"
  [ "$("$build/bindery" info "$work/$target" | sed -n 2p)" = "Target: $target" ] || fail "$target: bindery info names another target"
  start "$runner ./$target"
  # A first start opens the section menu, whose names come from the book.
  wait_for "Chapter 2: Arrival" || continue
  keys Enter
  wait_for "The train left at dawn" || continue
  # Colour reached the terminal: the status row is drawn on a background.
  grep -q $'\e\\[4[0-7]m' <<<"$(colours)" || fail "$target: the screen has no colours"
  keys End
  wait_for "The last line of the book" || true
  keys Home
  wait_for "The train left at dawn" || true
  keys q
  ended "$target"
  [ -f "$work/$target.CFG" ] || fail "$target: no ConfigFile beside the book"
done

# Without /proc the book finds its file from the name it was started by.
"$build/bindery" build "$work/book.txt" -o "$work/native" >/dev/null 2>&1 || fail "native bind failed"
if unshare -m true 2>/dev/null; then
  start "unshare -m sh -c 'mount -t tmpfs none /proc && exec ./native'"
  wait_for "Chapter 2: Arrival" && keys q && ended "without /proc"
  # Started through a link, with /proc and without, the book keeps its
  # state beside itself, not beside the link.
  mkdir -p "$work/links"
  ln -sf ../native "$work/links/novel"
  for how in "./links/novel" "unshare -m sh -c 'mount -t tmpfs none /proc && exec ./links/novel'"; do
    rm -f "$work/native.CFG" "$work/links/novel.CFG"
    start "$how"
    wait_for "Chapter 2: Arrival" && keys q && ended "through a link: $how"
    [ -f "$work/native.CFG" ] || fail "through a link ($how): no ConfigFile beside the book"
    [ -e "$work/links/novel.CFG" ] && fail "through a link ($how): a ConfigFile beside the link"
  done
else
  echo "note: unshare is not permitted here; the start without /proc is not tried"
fi

# A book that may be run but not read names itself, its file and the cause.
mkdir "$work/locked"
cp "$work/native" "$work/locked/novel"
chmod 711 "$work" "$work/locked"
chmod 111 "$work/locked/novel"
as_other=()
[ "$(id -u)" = 0 ] && as_other=(setpriv --reuid=65534 --regid=65534 --clear-groups)
message=$("${as_other[@]}" "$work/locked/novel" 2>&1 </dev/null) && status=0 || status=$?
want="novel: $work/locked/novel: cannot open the file (Permission denied)"
[ "$message" = "$want" ] || fail "unreadable book said '$message', not '$want'"
[ "$status" = 1 ] || fail "unreadable book ended with $status, not 1"

e2e_finish
