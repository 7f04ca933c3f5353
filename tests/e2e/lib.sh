# What every end-to-end script needs: the build directory, a scratch
# directory, a tmux server and session of its own, failure counting and
# screen reading.
# A script sources this file and calls e2e_init first:
#
#   . "$(dirname "$0")/lib.sh"
#   e2e_init my-test "$@"        # sets build, work, session
#   ...
#   e2e_finish                   # exits 1 when any check failed

e2e_init() {  # name, build dir
  e2e_name=$1
  build=$(cd "${2:?usage: ${e2e_name}_e2e.sh BUILD_DIR}" && pwd)
  command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }
  work=$(mktemp -d)
  session="$e2e_name-e2e-$$"
  failures=0
  trap e2e_cleanup EXIT
  # A tmux server of our own. On a shared one, a script that ends its last
  # session stops the server while another script is connecting to it
  # ("server exited unexpectedly"); the idle session keeps ours up between
  # the sessions a script opens and closes.
  unset TMUX
  export TMUX_TMPDIR="$work"
  # What a book run here remembers stays in the scratch directory, not in
  # the tester's own state directory; a script that tries the default
  # places says so itself.
  export XDG_STATE_HOME="$work/state"
  tmux new-session -d -s e2e-keepalive "sleep 86400"
  # Under set -e a failing command ends the script; say which one, or the
  # test fails without a word.
  trap 'echo "FAIL: $e2e_name: line $LINENO ended the script with status $?"' ERR
}

e2e_cleanup() {
  tmux kill-server 2>/dev/null || true
  # A book the server's end stopped may still be saving its place there.
  rm -rf "$work" 2>/dev/null || { sleep 0.5; rm -rf "$work"; }
}

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

screen() { tmux capture-pane -p -t "$session"; }
colours() { tmux capture-pane -p -e -t "$session"; }
row() { screen | sed -n "${1}p"; }

# Waits until the screen shows the text (a fixed string), for up to 10 seconds.
wait_for() {
  for _ in $(seq 1 100); do
    grep -qF -- "$1" <<<"$(screen)" && return 0
    sleep 0.1
  done
  fail "screen never showed '$1'"
  screen
  return 1
}

# Waits until the file holds the text (a fixed string), for up to 10 seconds.
wait_file() {
  for _ in $(seq 1 100); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "$1 never got '$2'"
  return 1
}

keys() { tmux send-keys -t "$session" "$@"; sleep 0.3; }

# The pid of the program the session's pane shell started, by its name.
pane_child() {
  local pids
  pids=$(pgrep -P "$(tmux display-message -p -t "$session" '#{pane_pid}')" -x "$1") || true
  echo "${pids%%$'\n'*}"
}

e2e_finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$e2e_name: $failures failure(s)"
    exit 1
  fi
  echo "$e2e_name e2e: all checks passed"
  exit 0
}
