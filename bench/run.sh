#!/usr/bin/env bash
# Runs every benchmark program of the build folder.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
for b in "$build"/bin/*_bench; do
  echo "== $(basename "$b") =="
  "$b" --benchmark_min_time=0.2
done
