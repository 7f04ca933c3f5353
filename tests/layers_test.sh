#!/usr/bin/env bash
# Each library's code includes only its own headers and those of the
# libraries below it. The linker catches a call that runs upward; this
# catches an include that does (a header of types alone links either way).
#
# A library is a folder; a file belongs to the deepest folder of the table
# that holds it (platform/posix/ is platform's, builder/readers/epub/ a
# library of its own).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

declare -A allowed=(
  [unicode]=""
  [book]="unicode"
  [platform]="unicode"
  [screen]="unicode platform"
  [viewer]="unicode book platform screen"
  [search]="unicode book platform screen viewer"
  [output]="unicode book platform screen viewer"
  [menus]="unicode book platform screen viewer"
  [launch]="unicode book platform screen viewer"
  [app]="unicode book platform screen viewer search output menus launch"
  [builder/text]="unicode book platform"
  [builder/image]="unicode book platform builder/text"
  [builder/readers]="unicode book platform builder/text"
  [builder/readers/plain]="unicode book platform builder/text builder/readers"
  [builder/readers/html]="unicode book platform builder/text"
  [builder/readers/markdown]="unicode book platform builder/text builder/readers builder/readers/html"
  [builder/readers/epub]="unicode book platform builder/text builder/readers builder/readers/html"
  [builder/bind]="unicode book platform builder/text builder/image builder/readers builder/readers/plain builder/readers/html builder/readers/markdown builder/readers/epub"
  [builder/cli]="unicode book platform builder/text builder/image builder/readers builder/bind"
)

# The library a path (a file or a folder) belongs to, or "" for none.
library_of() {
  local dir=$1 best=""
  for key in "${!allowed[@]}"; do
    if [[ "$dir" == "$key" || "$dir" == "$key"/* ]] && ((${#key} > ${#best})); then best=$key; fi
  done
  echo "$best"
}

failures=0
cd "$root"
while IFS= read -r file; do
  case "$file" in *_test.cc | *_fuzz.cc | *_bench.cc) continue ;; esac
  own=$(library_of "$(dirname "$file")")
  [[ -z "$own" ]] && continue
  while IFS= read -r included; do
    lib=$(library_of "$(dirname "$included")")
    [[ -z "$lib" || "$lib" == "$own" ]] && continue
    if [[ " ${allowed[$own]} " != *" $lib "* ]]; then
      echo "layers: $file includes $included, from $lib/, above or beside $own/" >&2
      failures=$((failures + 1))
    fi
  done < <(sed -n 's|^#include "\([a-z_/]*/[a-z_0-9]*\.h\)".*|\1|p' "$file")
done < <(find book platform screen viewer search output menus launch app builder \( -name '*.cc' -o -name '*.h' \) | sort)
# A folder of code the table does not know would go unchecked.
while IFS= read -r dir; do
  dir=${dir#./}
  case "$dir" in tests | tests/* | fuzz | fuzz/* | bench | bench/* | cmake) continue ;; esac
  if compgen -G "$dir/*.cc" >/dev/null && [[ -z "$(library_of "$dir")" ]]; then
    echo "layers: $dir/ holds code but has no place in the layer table" >&2
    failures=$((failures + 1))
  fi
done < <(find . \( -path './.*' -o -name 'build' -o -name 'build-*' \) -prune -o -type d -print)
if ((failures > 0)); then exit 1; fi
echo "layers: every include runs downward"
