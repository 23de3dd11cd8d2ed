#!/usr/bin/env python3
"""Reads a CSV file with Python's csv module and prints its parse throughput.

Usage: csv_python.py FILE [REPEATS]
The file is read into memory first; only the parse (csv.reader over the text,
every row materialised) is timed. Prints "MB/s <value>" (best of REPEATS runs).
"""
import csv
import io
import sys
import time


def main() -> int:
    if len(sys.argv) < 2:
        print("usage: csv_python.py FILE [REPEATS]", file=sys.stderr)
        return 2
    path = sys.argv[1]
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    with open(path, "rb") as f:
        raw = f.read()
    text = raw.decode("utf-8")
    best = float("inf")
    rows = 0
    for _ in range(repeats):
        start = time.perf_counter()
        table = list(csv.reader(io.StringIO(text, newline="")))
        best = min(best, time.perf_counter() - start)
        rows = len(table)
    print(f"rows {rows}")
    print(f"MB/s {len(raw) / best / 1e6:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
