#!/usr/bin/env bash
# Runs the load/save benchmarks and the peak-memory check on the large corpus.
# Usage (from the repository root, after `cmake --preset release && cmake --build --preset release`):
#   scripts/run-bench.sh [extra bench_load arguments, e.g. --benchmark_filter=Save]
# The corpus is generated into build/release/corpus on first use; QUILD_CORPUS picks another file.
set -euo pipefail

# A corpus named relative to the caller's folder still means that file after the move to the root.
if [ -n "${QUILD_CORPUS:-}" ] && [ "${QUILD_CORPUS#/}" = "$QUILD_CORPUS" ]; then
  QUILD_CORPUS="$PWD/$QUILD_CORPUS"
fi
cd "$(dirname "$0")/.."
bin=build/release/bench
corpus_dir=build/release/corpus

for tool in make_corpus bench_load load_rss bench_store bench_table_paste bench_trace; do
  if [ ! -x "$bin/$tool" ]; then
    echo "run-bench: $bin/$tool is missing; build with: cmake --preset release && cmake --build --preset release" >&2
    exit 1
  fi
done

if [ -z "${QUILD_CORPUS:-}" ]; then
  if [ ! -f "$corpus_dir/requirements.mld" ] || [ ! -f "$corpus_dir/project.mlproj" ]; then
    echo "== generating corpus into $corpus_dir"
    "$bin/make_corpus" "$corpus_dir"
  fi
  export QUILD_CORPUS="$corpus_dir/requirements.mld"
fi

echo "== corpus"
ls -l "$QUILD_CORPUS"
echo
echo "== load and save (median of 5 repetitions of 3 passes)"
"$bin/bench_load" "$@"
echo
echo "== peak memory of a load"
"$bin/load_rss" "$QUILD_CORPUS"
if [ -f "$corpus_dir/bare_records.mld" ]; then
  echo
  echo "== peak memory of a load: 1,000,000 small records without ids"
  "$bin/load_rss" "$corpus_dir/bare_records.mld"
fi
echo
echo "== store actions (median and worst of 200 runs each)"
"$bin/bench_store" "$QUILD_CORPUS"
echo
echo "== spreadsheet paste into a new item table"
"$bin/bench_table_paste" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
if [ -f "$corpus_dir/trace_project.mlproj" ]; then
  echo
  echo "== impact analysis, incomplete list and skeleton copy on the trace project"
  "$bin/bench_trace" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
fi
if [ -x "$bin/bench_open_group" ]; then
  echo
  echo "== the document layout over a group of 5,000 corpus items (offscreen)"
  QT_QPA_PLATFORM=offscreen "$bin/bench_open_group" 5000 "$QUILD_CORPUS"
fi
if [ -x "$bin/bench_item_table" ]; then
  echo
  echo "== the item page with a 1,000-row table, typing in it, importing a photograph (offscreen)"
  QT_QPA_PLATFORM=offscreen "$bin/bench_item_table"
fi
if [ -x "$bin/bench_project_views" ]; then
  echo
  echo "== the incomplete list and the document tabs over three 20,000-item design documents (offscreen)"
  QT_QPA_PLATFORM=offscreen "$bin/bench_project_views" 20000
fi
