#!/usr/bin/env bash
# Kills saves of a large project at random moments and checks what each kill left on disk.
#
# Usage (from anywhere, after `cmake --preset release && cmake --build --preset release`):
#   bench/kill_during_save.sh [RUNS] [PROJECT]
# RUNS defaults to 500; PROJECT to the corpus project (generated into build/release/corpus on first
# use). KILL_SAVE_DIR names the folder to save in (default: a new folder under TMPDIR or /tmp);
# give one on the disk that matters, since the file system decides how a save can be cut off.
# KILL_SAVE_TEMPORARY=named saves through named temporary files, the way of file systems without
# unnamed ones.
#
# Each run: the target holds an earlier save ("old"); a save of the same project titled "new" is
# started and killed with SIGKILL after a random delay between 0 and 1.2 times a full save. The
# target must then be the old or the new text, byte for byte. The temporary files left beside it
# are counted; then the next save (which writes "old" again, ready for the following run) must
# have removed them.
set -euo pipefail

runs=${1:-500}
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$root/build/release/bench"
for tool in make_corpus save_project; do
  if [ ! -x "$bin/$tool" ]; then
    echo "kill_during_save: $bin/$tool is missing; build with: cmake --preset release && cmake --build --preset release" >&2
    exit 1
  fi
done
project=${2:-}
if [ -z "$project" ]; then
  project="$root/build/release/corpus/project.mlproj"
  [ -f "$project" ] || "$bin/make_corpus" "$root/build/release/corpus" >/dev/null
fi

if [ -n "${KILL_SAVE_DIR:-}" ]; then
  mkdir -p "$KILL_SAVE_DIR"
  work=$(mktemp -d "$KILL_SAVE_DIR/kill-during-save.XXXXXX")
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/kill-during-save.XXXXXX")
fi
trap 'rm -rf "$work"' EXIT
target="$work/plan.mlproj"
how=()
[ "${KILL_SAVE_TEMPORARY:-}" = named ] && how=(named)
save() { "$bin/save_project" "$project" "$1" "$2" "${how[@]}"; }
temporaries() { find "$work" -maxdepth 1 -name '.plan.mlproj.*.tmp' | wc -l; }

save "$work/old.expected" old
save "$work/new.expected" new
start=$(date +%s%N)
save "$target" old
full_ms=$(( ($(date +%s%N) - start) / 1000000 ))
window_ms=$(( full_ms * 12 / 10 + 1 ))
echo "project: $project ($(stat -c %s "$project") bytes); temporary files: ${KILL_SAVE_TEMPORARY:-unnamed where offered}"
echo "one save: ${full_ms} ms; kills within ${window_ms} ms"

killed=0 intact_old=0 intact_new=0 corrupt=0 left_before=0 left_after=0
for ((run = 1; run <= runs; run++)); do
  "$bin/save_project" "$project" "$target" new "${how[@]}" &
  pid=$!
  delay_ms=$(( (RANDOM * 32768 + RANDOM) % window_ms ))
  sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  kill -KILL "$pid" 2>/dev/null || true
  status=0
  wait "$pid" 2>/dev/null || status=$?
  [ "$status" -eq 137 ] && killed=$((killed + 1))
  if cmp -s "$target" "$work/old.expected"; then
    intact_old=$((intact_old + 1))
  elif cmp -s "$target" "$work/new.expected"; then
    intact_new=$((intact_new + 1))
  else
    corrupt=$((corrupt + 1))
    echo "run $run: the target is neither the old nor the new save (killed after ${delay_ms} ms)" >&2
  fi
  left_before=$((left_before + $(temporaries)))
  save "$target" old  # the next save
  left_after=$((left_after + $(temporaries)))
done

echo "runs: $runs (killed while saving: $killed)"
echo "intact old: $intact_old"
echo "intact new: $intact_new"
echo "corrupt: $corrupt"
echo "leftover temporary files right after the kills: $left_before"
echo "leftover temporary files after the next save: $left_after"
[ "$corrupt" -eq 0 ] && [ "$left_after" -eq 0 ]
