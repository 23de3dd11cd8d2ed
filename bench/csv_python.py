#!/usr/bin/env python3
"""Reads a CSV file with Python's csv module and prints the time of each parse.

Usage: csv_python.py FILE [REPEATS]
The file is read into memory first; only the parse (csv.reader over the text,
every row materialised as a list) is timed. The previous run's table is freed
before the clock starts, so its freeing is not counted. Prints "rows N" and
one "ms <value>" line per run.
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
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    with open(path, "rb") as f:
        text = f.read().decode("utf-8")
    table = None
    rows = 0
    times = []
    for _ in range(repeats):
        table = None  # free the previous table outside the clock
        start = time.perf_counter()
        table = list(csv.reader(io.StringIO(text, newline="")))
        times.append((time.perf_counter() - start) * 1000.0)
        rows = len(table)
    print(f"rows {rows}")
    for t in times:
        print(f"ms {t:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
