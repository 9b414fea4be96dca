#!/usr/bin/env python3
"""The closing table of `make bench`: every goal of every results file in one table."""
import json
import sys
from pathlib import Path


def number(value):
    return "-" if value is None else f"{value:.3g}" if abs(value) < 100 else f"{value:.0f}"


def main(folder):
    rows = []
    broken = []
    for file in sorted(Path(folder).glob("*.json")):
        try:
            goals = json.loads(file.read_text())["goals"]
        except (ValueError, KeyError) as error:
            broken.append(f"{file.name}: {error}")
            continue
        for g in goals:
            baseline = g.get("baseline")
            ratio = f"{g['measured'] / baseline:.2f}x" if baseline else "-"
            rows.append([file.stem, g["goal"], f"{number(g['measured'])} {g['unit']}",
                         "-" if baseline is None else f"{number(baseline)} {g['unit']}", ratio, g["target"],
                         "yes" if g["holds"] else "NO"])
    header = ["benchmark", "goal", "measured", "baseline", "ratio", "target", "holds"]
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]
    line = lambda r: "  ".join(cell.ljust(w) for cell, w in zip(r, widths)).rstrip()
    print(line(header))
    print("  ".join("-" * w for w in widths))
    for r in rows:
        print(line(r))
    held = sum(r[-1] == "yes" for r in rows)
    print(f"\n{held} of {len(rows)} goals hold")
    for b in broken:
        print(f"unreadable results: {b}")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
