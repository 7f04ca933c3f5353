#!/bin/sh
# Writes the manuscript of the large benchmark book to standard output: the
# three novels of the corpus in turn (alice, christmas_carol, time_machine,
# alice, ...), each behind a numbered "CHAPTER n" line, the whole cut at the
# last line end within 3,000,000 bytes, then one closing line that holds the
# word the search benchmarks look for on the last line. The BOMs and the
# carriage returns are dropped, so that the joined text has one kind of line
# end and no BOM in its middle. bench/large_book.cc makes the same bytes.
#
#   bench/large_text.sh [CORPUS_DIR] > big.txt
#   build/bindery build big.txt -o big --sections '^CHAPTER [0-9]+$'
set -eu
corpus=${1:-$(dirname "$0")/../tests/data/corpus}
for f in alice christmas_carol time_machine; do
  [ -r "$corpus/$f.txt" ] || { echo "large_text.sh: cannot read $corpus/$f.txt" >&2; exit 1; }
done
# Six rounds of the three (3.25 MB) are more than the cut keeps.
n=0
for round in 1 2 3 4 5 6; do
  for f in alice christmas_carol time_machine; do
    n=$((n + 1))
    printf 'CHAPTER %d\n\n' "$n"
    sed -e '1s/^\xEF\xBB\xBF//' -e 's/\r$//' "$corpus/$f.txt"
    printf '\n'
  done
done | head -c 3000000 | sed '$d'
printf '\nThe end: ZEPHYR\n'
