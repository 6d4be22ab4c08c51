#!/usr/bin/env bash
# Whole-process time of `quild check` next to `quild load` of the same project file: the check a
# build server runs on every commit should cost about what opening the project costs.
# Usage (from the repository root, after `cmake --preset release && cmake --build --preset release`):
#   bench/bench_check.sh [PROJECT.mlproj]
# The default project is the corpus's trace project (20,000 records per design document, 60,000
# links), generated into build/release/corpus on first use. Needs hyperfine (Debian package).
set -euo pipefail

if [ $# -gt 0 ] && [ "${1#/}" = "$1" ]; then set -- "$PWD/$1"; fi
cd "$(dirname "$0")/.."
bin=build/release
quild=$bin/bin/quild
if [ ! -x "$quild" ] || [ ! -x "$bin/bench/make_corpus" ]; then
  echo "bench_check: build first: cmake --preset release && cmake --build --preset release" >&2
  exit 1
fi
if ! command -v hyperfine >/dev/null; then
  echo "bench_check: hyperfine is missing (apt-get install hyperfine)" >&2
  exit 1
fi

project=${1:-$bin/corpus/trace_project.mlproj}
if [ $# -eq 0 ] && [ ! -f "$project" ]; then
  echo "== generating corpus into $bin/corpus"
  "$bin/bench/make_corpus" "$bin/corpus"
fi
ls -l "$project"
# check exits 1 when the project has link problems; the time is what matters here.
hyperfine --warmup 1 --runs 10 -i \
  --command-name "quild load" "$quild load '$project' >/dev/null 2>&1" \
  --command-name "quild check" "$quild check '$project' >/dev/null 2>&1"
