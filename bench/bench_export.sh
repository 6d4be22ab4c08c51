#!/usr/bin/env bash
# Times the Word exporter on the large corpus, and on its first 1,000 items next to python-docx
# building comparable content (bench/export_python_docx.py).
# Usage (from the repository root, after `cmake --preset release && cmake --build --preset release`):
#   bench/bench_export.sh [DOCUMENT.mld]
# The document defaults to build/release/corpus/requirements.mld (generated on first use).
set -euo pipefail

doc=${1:-}
if [ -n "$doc" ] && [ "${doc#/}" = "$doc" ]; then doc="$PWD/$doc"; fi
cd "$(dirname "$0")/.."
build=build/release
exporter=$build/bin/olvenpress_v3/olvenpress_v3
for tool in "$build/bench/bench_export_request" "$exporter"; do
  if [ ! -x "$tool" ]; then
    echo "bench-export: $tool is missing; build with: cmake --preset release && cmake --build --preset release" >&2
    exit 1
  fi
done
if [ -z "$doc" ]; then
  doc=$build/corpus/requirements.mld
  if [ ! -f "$doc" ]; then
    echo "== generating corpus into $build/corpus"
    "$build/bench/make_corpus" "$build/corpus"
  fi
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-export.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_export_request" "$doc" "$work/all.json"
"$build/bench/bench_export_request" "$doc" "$work/1000.json" 1000

report() {  # label, command...
  local label=$1
  shift
  /usr/bin/time -f "$label: %e s wall, %M KB peak" "$@"
}

echo "== request sizes"
ls -l "$work/all.json" "$work/1000.json"
echo "== olvenpress_v3, whole document"
report "olvenpress_v3 (all)" "$exporter" "$work/all.json" "$work/all.docx"
ls -l "$work/all.docx"
echo "== 1,000 items"
report "olvenpress_v3 (1000)" "$exporter" "$work/1000.json" "$work/1000.docx"
if /usr/bin/python3 -c 'import docx' 2>/dev/null; then
  report "python-docx (1000)" /usr/bin/python3 bench/export_python_docx.py "$work/1000.json" "$work/1000-python.docx" 1000
else
  echo "python-docx is not installed (apt-get install python3-docx); skipped"
fi
