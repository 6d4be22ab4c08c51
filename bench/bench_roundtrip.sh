#!/usr/bin/env bash
# The load + save round trip of a large document, whole process: `quild load FILE > /dev/null`
# reads, parses, normalises and numbers the document and writes its file form. Timed with
# hyperfine next to the floor of this machine (reading the file's bytes and writing as many), and
# its peak memory next to the file size.
# Usage (from the repository root, after `cmake --preset release && cmake --build --preset release
# --target quild make_corpus`):
#   bench/bench_roundtrip.sh [FILE] [RUNS]
# FILE defaults to the corpus document, RUNS to 10. To compare with another implementation of
# the same round trip, set ROUNDTRIP_PEER to its command; it is run as `$ROUNDTRIP_PEER FILE
# /dev/null` in the same hyperfine call, runs alternating.
set -euo pipefail

file=${1:-}
runs=${2:-10}
if [ -n "$file" ] && [ "${file#/}" = "$file" ]; then file="$PWD/$file"; fi
cd "$(dirname "$0")/.."
build=build/release
quild=$build/bin/quild
if [ ! -x "$quild" ]; then
  echo "bench-roundtrip: $quild is missing; build with: cmake --preset release && cmake --build --preset release --target quild make_corpus" >&2
  exit 1
fi
if ! command -v hyperfine >/dev/null; then
  echo "bench-roundtrip: hyperfine is missing (Debian package hyperfine)" >&2
  exit 1
fi
if [ -z "$file" ]; then
  file=$build/corpus/requirements.mld
  if [ ! -f "$file" ]; then
    echo "== generating corpus into $build/corpus"
    "$build/bench/make_corpus" "$build/corpus"
  fi
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-roundtrip.XXXXXX")
trap 'rm -rf "$work"' EXIT
size=$(stat -c %s "$file")

echo "== floor: reading $size bytes, writing $size bytes"
hyperfine -w 2 -r "$runs" "cat '$file' > /dev/null" "head -c $size /dev/zero > '$work/written'" \
  "head -c $size /dev/zero > /dev/null"

echo
echo "== round trip of $file"
commands=("'$quild' load '$file' > /dev/null")
if [ -n "${ROUNDTRIP_PEER:-}" ]; then commands+=("$ROUNDTRIP_PEER '$file' /dev/null"); fi
hyperfine -w 2 -r "$runs" "${commands[@]}"

echo
echo "== peak memory (resident KB) against the file size"
/usr/bin/time -f "%M" -o "$work/peak" "$quild" load "$file" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
peak=$(cat "$work/peak")
awk -v peak="$peak" -v size="$size" \
  'BEGIN { printf "peak %d KB (%.1f MiB), file %.1f MiB, ratio %.2f\n", peak, peak / 1024, size / 1048576, peak * 1024 / size }'
