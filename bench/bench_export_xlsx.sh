#!/usr/bin/env bash
# Times `quild export DOCUMENT OUT.xlsx` on the large corpus, whole process, with its peak memory
# next to the sizes of the document and the workbook.
# Usage (from the repository root, after `cmake --preset release && cmake --build --preset release
# --target quild make_corpus`):
#   bench/bench_export_xlsx.sh [DOCUMENT.mld] [RUNS]
# The document defaults to build/release/corpus/requirements.mld (generated on first use); RUNS to 5.
set -euo pipefail

doc=${1:-}
runs=${2:-5}
if [ -n "$doc" ] && [ "${doc#/}" = "$doc" ]; then doc="$PWD/$doc"; fi
cd "$(dirname "$0")/.."
build=build/release
quild=$build/bin/quild
if [ ! -x "$quild" ]; then
  echo "bench-export-xlsx: $quild is missing; build with: cmake --preset release && cmake --build --preset release --target quild" >&2
  exit 1
fi
if [ -z "$doc" ]; then
  doc=$build/corpus/requirements.mld
  if [ ! -f "$doc" ]; then
    echo "== generating corpus into $build/corpus"
    "$build/bench/make_corpus" "$build/corpus"
  fi
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-export-xlsx.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== $doc to .xlsx, $runs runs (wall seconds, peak resident KB)"
for i in $(seq "$runs"); do
  /usr/bin/time -f "run $i: %e s wall, %M KB peak" "$quild" export "$doc" "$work/out.xlsx" >/dev/null
done
echo
echo "== sizes"
ls -l "$doc" "$work/out.xlsx"
