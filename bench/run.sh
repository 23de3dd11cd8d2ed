#!/usr/bin/env bash
# Runs every benchmark program of the build folder, then prints one summary
# table of every side-by-side comparison the programs reported.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
export QX_BENCH_SUMMARY=$summary
for b in "$build"/bin/*_bench; do
  echo "== $(basename "$b") =="
  "$b" --benchmark_min_time=0.2
done
echo
echo "== summary (ratio = project / peer unless the goal says otherwise) =="
{
  printf 'work\tproject\tpeer\tratio\tgoal\n'
  cat "$summary"
} | awk -F'\t' '{ for (i = 1; i <= NF; i++) { cell[NR, i] = $i; if (length($i) > w[i]) w[i] = length($i) } n = NR }
  END { for (r = 1; r <= n; r++) { line = ""; for (i = 1; i <= 5; i++) line = line sprintf("%-*s  ", w[i], cell[r, i]); print line } }'
