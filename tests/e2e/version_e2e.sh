#!/usr/bin/env bash
# The version of a build, in every place that names it: `bindery --version`,
# and the note each runtime carries, which `bindery info` reads back from
# every book bound into it, for each target. A book whose runtime carries no
# note (one built before runtimes did) says so, and its payload is the same,
# byte for byte, as that of a book bound into a runtime that does: the
# version lives in the runtime alone.
#
#   tests/e2e/version_e2e.sh BUILD_DIR
set -uo pipefail  # no -e: a failed check is counted, and the later ones still run
. "$(dirname "$0")/lib.sh"
e2e_init version "$@"
bindery=$build/bindery

version=$(cat "$build/version.txt")
grep -Eqx '[0-9]+\.[0-9]+\.[0-9]+(\+[0-9]+\.g[0-9a-f]+(\.dirty)?)?' <<<"$version" ||
  fail "the build's version '$version' is not VERSION or VERSION+N.gHASH[.dirty]"
[ "$("$bindery" --version)" = "bindery $version" ] || fail "bindery --version says '$("$bindery" --version)'"

printf '# A book\n\nOne page of text, bound into every runtime there is.\n' >"$work/book.md"
targets=$("$bindery" --help | sed -n '/^Targets/,$ s/^  \([a-z0-9_-]*\).*/\1/p')
[ -n "$targets" ] || fail "bindery --help lists no target"
for target in $targets; do
  "$bindery" build "$work/book.md" --target "$target" -o "$work/book-$target" >/dev/null 2>&1 ||
    { fail "no book for $target"; continue; }
  file=$work/book-$target
  [ -f "$file" ] || file=$file.exe
  info=$("$bindery" info "$file")
  grep -qx "Runtime: bindery $version" <<<"$info" || fail "$target: bindery info says $(grep Runtime: <<<"$info")"
done

# A runtime from before runtimes carried a version: the same runtime with
# its note's tag blotted out.
perl -0777 -pe 's/BINDERY-VERSION\x01/XXXXXXXXXXXXXXXX/g' "$build/bindery-reader" >"$work/old-reader"
"$bindery" build "$work/book.md" --runtime "$work/old-reader" -o "$work/old-book" >/dev/null 2>&1 ||
  fail "binding into a runtime without a version note"
grep -qx "Runtime: bindery 0.1.0 or earlier (no version noted)" <<<"$("$bindery" info "$work/old-book")" ||
  fail "a book from an old runtime: $("$bindery" info "$work/old-book" | grep Runtime:)"
"$bindery" build "$work/book.md" --runtime "$build/bindery-reader" -o "$work/new-book" >/dev/null 2>&1
payload_and_trailer=$((166880 + 16))
cmp -s <(tail -c $payload_and_trailer "$work/old-book") <(tail -c $payload_and_trailer "$work/new-book") ||
  fail "the payload depends on the runtime's version"
[ "$(stat -c %s "$work/old-book")" = "$(stat -c %s "$work/new-book")" ] || fail "the old runtime's book differs in size"

e2e_finish
