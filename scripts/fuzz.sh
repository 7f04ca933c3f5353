#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (the libraries instrumented too) in
# build-fuzz and runs each one for a bounded time on its seed corpus.
# Exits non-zero as soon as a target finds a crash, a leak or undefined
# behaviour; the input that did it is left in build-fuzz/artifacts/.
#
#   scripts/fuzz.sh               every target, FUZZ_SECONDS (default 20) each
#   scripts/fuzz.sh decoder_fuzz  only the named targets
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${FUZZ_SECONDS:-20}
build=$root/build-fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBINDERY_FUZZ=ON -DBINDERY_BENCH=OFF -DBINDERY_CROSS_TARGETS=none \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_targets

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for f in fuzz/*_fuzz.cc; do targets+=("$(basename "$f" .cc)"); done
fi

# The printer goes nowhere, and files a target writes land in a scratch
# directory that is removed afterwards.
export BINDERY_PRINTER=/dev/null
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/bindery-fuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build/artifacts"

for t in "${targets[@]}"; do
  seeds=$root/fuzz/corpus/$t
  work=$build/corpus/$t
  mkdir -p "$seeds" "$work"
  echo "== $t (${seconds}s)"
  # New inputs go to the working corpus; the seeds in the repository stay as
  # they are.
  if ! (cd "$scratch" && "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" "$work" "$seeds" 2>"$build/$t.log"); then
    tail -n 60 "$build/$t.log"
    echo "fuzz target $t failed; log: $build/$t.log" >&2
    exit 1
  fi
  grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$build/$t.log" | tr '\n' ' ' || true
  echo
done
