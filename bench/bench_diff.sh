#!/usr/bin/env bash
# Whole-process time of `quild diff` of the corpus's 20,000-item document against a later version
# with 1 % of its items changed, moved, added or removed (bench/make_diff_copy.py), next to `quild
# load` of the two files one after the other: comparing two versions should cost about what
# opening both costs (aimed at: at most 1.5 times).
# Usage (from the repository root, after `cmake --preset release && cmake --build --preset release`):
#   bench/bench_diff.sh
# The corpus is generated into build/release/corpus on first use, the later version beside it.
# Needs hyperfine (Debian package) and python3.
set -euo pipefail

cd "$(dirname "$0")/.."
bin=build/release
quild=$bin/bin/quild
if [ ! -x "$quild" ]; then
  echo "bench_diff: build first: cmake --preset release && cmake --build --preset release" >&2
  exit 1
fi
if ! command -v hyperfine >/dev/null; then
  echo "bench_diff: hyperfine is missing (apt-get install hyperfine)" >&2
  exit 1
fi

old=$bin/corpus/requirements.mld
new=$bin/corpus/requirements_changed.mld
if [ ! -f "$old" ]; then
  echo "== generating corpus into $bin/corpus"
  cmake --build --preset release --target make_corpus
  "$bin/bench/make_corpus" "$bin/corpus"
fi
if [ ! -f "$new" ] || [ "$old" -nt "$new" ]; then
  echo "== writing the later version $new"
  python3 bench/make_diff_copy.py "$old" "$new"
fi
ls -l "$old" "$new"
# The changes by kind (+ added, - removed, ~ changed, → moved); diff exits 1 as they differ.
{ "$quild" diff "$old" "$new" || true; } | awk '{print $1}' | sort | uniq -c
# diff exits 1 when the versions differ; the time is what matters here.
hyperfine --warmup 1 --runs 10 -i \
  --command-name "quild load (both)" "$quild load '$old' >/dev/null 2>&1; $quild load '$new' >/dev/null 2>&1" \
  --command-name "quild diff" "$quild diff '$old' '$new' >/dev/null 2>&1"
