#!/usr/bin/env python3
"""The closing table of `make bench`: every goal of every results file in one table.

A results file is {"goals": [row, ...]}. A row:
  {"goal": text, "unit": text, "kind": "ratio" | "absolute", "limit": number,
   "baseline_name": text (ratio only), "runs": [{"measured": number, "baseline": number}, ...]}
A ratio goal compares measured / baseline of each run with the limit, an absolute goal the measured
value. This file alone decides: a goal holds when it has at least MIN_RUNS runs, its median is
within the limit and its maximum within MAX_SLACK times the limit. Rows of the older form
{"goal", "measured", "baseline", "unit", "target", "holds"} count as one run and so never hold.
"""
import json
import statistics
import sys
from pathlib import Path

MIN_RUNS = 5
MAX_SLACK = 1.5


def number(value):
    return "-" if value is None else f"{value:.3g}" if abs(value) < 100 else f"{value:.0f}"


def runs_of(row):
    if "runs" in row:
        return row["runs"]
    return [{"measured": row["measured"], "baseline": row.get("baseline")}]


def judge(row):
    """(values, target text, verdict) of one row; values are ratios for ratio goals."""
    runs = runs_of(row)
    kind = row.get("kind")
    if kind == "ratio":
        values = [r["measured"] / r["baseline"] for r in runs]
        limit = row["limit"]
        target = f"at most {limit:g}x {row.get('baseline_name', 'the baseline')}"
        within = lambda v: v <= limit
    elif kind == "absolute":
        values = [r["measured"] for r in runs]
        limit = row["limit"]
        target = f"under {limit:g} {row['unit']}"
        within = lambda v: v < limit
    else:
        baseline = row.get("baseline")
        values = [row["measured"] / baseline] if baseline else [row["measured"]]
        return values, row.get("target", "-"), f"NO ({len(values)} of {MIN_RUNS} runs)"
    if len(values) < MIN_RUNS:
        return values, target, f"NO ({len(values)} of {MIN_RUNS} runs)"
    median = statistics.median(values)
    if not within(median):
        return values, target, "NO"
    if max(values) > MAX_SLACK * limit:
        return values, target, f"NO (max over {MAX_SLACK:g}x)"
    return values, target, "yes"


def row_cells(name, row):
    values, target, verdict = judge(row)
    suffix = "x" if row.get("kind") == "ratio" or ("runs" not in row and row.get("baseline")) else ""
    show = lambda v: f"{v:.2f}{suffix}" if suffix else number(v)
    runs = runs_of(row)
    if not values:
        # Every run of this goal failed to measure (the benchmark says which); the row still shows.
        return [name, row["goal"], "0", "-", "-", "-", "-", "-", target, verdict]
    measured = statistics.median(r["measured"] for r in runs)
    baselines = [r["baseline"] for r in runs if r.get("baseline") is not None]
    baseline = f"{number(statistics.median(baselines))} {row['unit']}" if baselines else "-"
    return [name, row["goal"], str(len(values)), show(min(values)), show(statistics.median(values)),
            show(max(values)), f"{number(measured)} {row['unit']}", baseline, target, verdict]


def main(folder):
    rows = []
    broken = []
    for file in sorted(Path(folder).glob("*.json")):
        try:
            goals = json.loads(file.read_text())["goals"]
            rows.extend(row_cells(file.stem, g) for g in goals)
        except (ValueError, KeyError, TypeError, ZeroDivisionError) as error:
            broken.append(f"{file.name}: {error!r}")
    header = ["benchmark", "goal", "runs", "min", "median", "max", "measured (median)", "baseline (median)",
              "target", "holds"]
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]
    line = lambda r: "  ".join(cell.ljust(w) for cell, w in zip(r, widths)).rstrip()
    print(line(header))
    print("  ".join("-" * w for w in widths))
    for r in rows:
        print(line(r))
    held = sum(r[-1] == "yes" for r in rows)
    print(f"\n{held} of {len(rows)} goals hold (at least {MIN_RUNS} runs, the median within the target and "
          f"the maximum within {MAX_SLACK:g}x of it)")
    for b in broken:
        print(f"unreadable results: {b}")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
