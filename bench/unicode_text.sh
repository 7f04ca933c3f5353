#!/bin/sh
# Writes a manuscript of 20,000,000 bytes (or BYTES) for the Unicode layout
# to standard output: rounds of the three novels of the corpus, each behind a
# numbered "CHAPTER n" line and followed by the texts of
# tests/data/languages (Polish to Korean), so that the book needs the Unicode
# layout throughout; cut at the last line end within the size, then one
# closing line that holds the word a search for the last line looks for. The
# BOMs and the carriage returns are dropped.
#
#   bench/unicode_text.sh [BYTES] > unicode.txt
#   build/bindery build unicode.txt -o unicode --sections '^CHAPTER [0-9]+$'
set -eu
bytes=${1:-20000000}
data=$(dirname "$0")/../tests/data
for f in alice christmas_carol time_machine; do
  [ -r "$data/corpus/$f.txt" ] || { echo "unicode_text.sh: cannot read $data/corpus/$f.txt" >&2; exit 1; }
done
# A round of the three novels and the languages is about 545 kB.
rounds=$((bytes / 500000 + 1))
n=0
round=0
while [ $round -lt $rounds ]; do
  round=$((round + 1))
  for f in alice christmas_carol time_machine; do
    n=$((n + 1))
    printf 'CHAPTER %d\n\n' "$n"
    sed -e '1s/^\xEF\xBB\xBF//' -e 's/\r$//' "$data/corpus/$f.txt"
    printf '\n'
    cat "$data"/languages/*.txt
    printf '\n'
  done
done | head -c "$bytes" | sed '$d'
printf '\nThe end: ZEPHYR\n'
