#!/usr/bin/env bash
# Each folder's code includes only its own headers and those of the layers
# below it. The linker catches a call that runs upward; this catches an
# include that does (a header of types alone links either way).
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
  [builder]="unicode book platform"
)

failures=0
for folder in "${!allowed[@]}"; do
  while IFS= read -r file; do
    case "$file" in *_test.cc | *_fuzz.cc | *_bench.cc) continue ;; esac
    while IFS= read -r included; do
      [[ "$included" == "$folder" ]] && continue
      if [[ " ${allowed[$folder]} " != *" $included "* ]]; then
        echo "layers: $file includes from $included/, above or beside $folder/" >&2
        failures=$((failures + 1))
      fi
    done < <(sed -n 's|^#include "\([a-z_]*\)/.*|\1|p' "$root/$file")
  done < <(cd "$root" && find "$folder" -name '*.cc' -o -name '*.h' | sort)
done
# A folder the table does not know would go unchecked.
for dir in "$root"/*/; do
  name=$(basename "$dir")
  if compgen -G "$dir*.cc" >/dev/null && [[ -z "${allowed[$name]+set}" ]]; then
    case "$name" in tests | fuzz | bench | cmake) ;; *)
      echo "layers: $name/ holds code but has no place in the layer table" >&2
      failures=$((failures + 1)) ;;
    esac
  fi
done
if ((failures > 0)); then exit 1; fi
echo "layers: every include runs downward"
