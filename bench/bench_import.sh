#!/usr/bin/env bash
# Times `quild import WORKBOOK OUT.mld --template requirements_doc` whole process, with its peak
# memory next to the sizes of the workbook and the document written. The workbook is the large
# corpus document (20,000 items) exported by `quild export`, so it holds what a real list holds:
# shared strings, dates, the information block, merged caption cells.
# Usage (from the repository root, after `cmake --preset release && cmake --build --preset release
# --target quild make_corpus`):
#   bench/bench_import.sh [WORKBOOK.xlsx] [RUNS]
# RUNS defaults to 5.
set -euo pipefail

book=${1:-}
runs=${2:-5}
if [ -n "$book" ] && [ "${book#/}" = "$book" ]; then book="$PWD/$book"; fi
cd "$(dirname "$0")/.."
build=build/release
quild=$build/bin/quild
if [ ! -x "$quild" ]; then
  echo "bench-import: $quild is missing; build with: cmake --preset release && cmake --build --preset release --target quild make_corpus" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-import.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [ -z "$book" ]; then
  doc=$build/corpus/requirements.mld
  if [ ! -f "$doc" ]; then
    echo "== generating corpus into $build/corpus"
    "$build/bench/make_corpus" "$build/corpus"
  fi
  book=$work/corpus.xlsx
  "$quild" export "$doc" "$book" >/dev/null
fi

echo "== import of $book, $runs runs (wall seconds, peak resident KB)"
for i in $(seq "$runs"); do
  /usr/bin/time -f "run $i: %e s wall, %M KB peak" "$quild" import "$book" "$work/out.mld" \
    --template requirements_doc >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  grep -v '^警告' "$work/err" >&2 || true
done
echo
echo "== sizes"
ls -l "$book" "$work/out.mld"
