#!/usr/bin/env bash
# Whole-process time of `quild merge3` of three versions of the corpus's 20,000-item document
# next to `quild load` of the same three files: merging should cost at most twice what opening
# the three versions costs.
# Usage (from the repository root, after `cmake --preset release && cmake --build --preset release`):
#   bench/bench_merge3.sh
# The versions are made into build/release/corpus on first use: ours and theirs each change their
# own 1 % of the items (edited, moved to another group, added, removed). Needs hyperfine (Debian
# package).
set -euo pipefail

cd "$(dirname "$0")/.."
bin=build/release
quild=$bin/bin/quild
if [ ! -x "$quild" ] || [ ! -x "$bin/bench/make_corpus" ] || [ ! -x "$bin/bench/make_merge_versions" ]; then
  echo "bench_merge3: build first: cmake --preset release && cmake --build --preset release" >&2
  exit 1
fi
if ! command -v hyperfine >/dev/null; then
  echo "bench_merge3: hyperfine is missing (apt-get install hyperfine)" >&2
  exit 1
fi

corpus=$bin/corpus
base=$corpus/requirements.mld
ours=$corpus/merge_ours.mld
theirs=$corpus/merge_theirs.mld
out=$(mktemp --suffix=.mld)
trap 'rm -f "$out"' EXIT
if [ ! -f "$base" ]; then
  echo "== generating corpus into $corpus"
  "$bin/bench/make_corpus" "$corpus"
fi
if [ ! -f "$ours" ] || [ ! -f "$theirs" ]; then
  "$bin/bench/make_merge_versions" "$base" "$ours" "$theirs"
fi
ls -l "$base" "$ours" "$theirs"
"$quild" merge3 "$base" "$ours" "$theirs" -o "$out" && echo "== merged without conflicts"
hyperfine --warmup 1 --runs 10 \
  --command-name "quild load (3 files)" \
  "$quild load '$base' >/dev/null && $quild load '$ours' >/dev/null && $quild load '$theirs' >/dev/null" \
  --command-name "quild merge3" "$quild merge3 '$base' '$ours' '$theirs' -o '$out'"
