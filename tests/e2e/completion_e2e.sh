#!/usr/bin/env bash
# The bash completion the package installs (package/bindery.bash), case by
# case: the words typed so far, as bash splits them, and what completing the
# last one offers. The targets come from the runtimes installed beside the
# tool that is completed.
#
#   tests/e2e/completion_e2e.sh BUILD_DIR
set -uo pipefail  # no -e: a failed check is counted, and the later ones still run
. "$(dirname "$0")/lib.sh"
e2e_init completion "$@"
completion=$(cd "$(dirname "$0")/../.." && pwd)/package/bindery.bash

mkdir "$work/books"
touch "$work/books/novel" "$work/books/notes.md" "$work/other"
targets=$("$build/bindery" --help | sed -n '/^Targets/,$ s/^  \([a-z0-9_-]*\).*/\1/p' | sort | xargs)

# Each case: the words as the shell would read them (bash's split: "=" is a
# word of its own; '' the empty word being completed), '|', what the last
# word completes to, sorted and joined by spaces.
while IFS='|' read -r words expected; do
  [ -z "$words" ] && continue
  eval "typed=($words)"
  got=$(cd "$work" && bash -c '
    . "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _bindery
    printf "%s\n" "${COMPREPLY[@]}" | sort | xargs' completion "$completion" "${typed[@]}")
  [ "$got" = "$expected" ] || fail "completing '$words': '$got', not '$expected'"
done <<EOF_CASES
bindery ''|--help --version build check help info read text
bindery b|build
$build/bindery build --lay|--layout
bindery build --layout ''|classic large unicode
bindery build --layout = ''|classic large unicode
bindery check --unknown = r|replace
bindery build --un|--unknown=
$build/bindery build x.md --target ''|$targets
bindery check --o|
bindery build --o|--output
bindery build --margin ''|
bindery text --s|--stored
bindery info books/n|books/notes.md books/novel
bindery build books/notes.md -o o|other
bindery read books/novel 1|1 10 11 12 13 14 15 16 17 18
bindery read books/novel 1 ''|
EOF_CASES

e2e_finish
