#!/usr/bin/env bash
# Side-by-side download comparison: builds download_bench in the given build
# folder (default: build) and runs it. The program starts its own nginx on a
# free 127.0.0.1 port, serves a 256 MB file, 500 files of 20 KB and a 64 MB
# file from a temporary folder, and prints the ratios against curl (curl -o
# with and without md5sum for the large file, curl -Z for the small files)
# and the peak memory of each routine.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
command -v curl >/dev/null || { echo "download_compare: curl is missing" >&2; exit 1; }
command -v md5sum >/dev/null || { echo "download_compare: md5sum is missing" >&2; exit 1; }
cmake --build "$build" --target download_bench -j "$(nproc)" >/dev/null
exec "$build/bin/download_bench"
