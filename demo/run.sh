#!/usr/bin/env bash
# Runs the desktop player on the demo content, twice: the second start shows
# what the first one stored.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
bin="$here/$build/bin"
data="$here/$build/demo/packaged"
run="$here/$build/demo/run"
rm -rf "$run"
mkdir -p "$run"
for n in 1 2; do
  echo "== start $n =="
  "$bin/qxplayer" --data "$data" --writable "$run/writable" --fps 60 --max-seconds 60
done
