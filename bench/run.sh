#!/usr/bin/env bash
# Benchmarks print ratios against a baseline measured in the same run; they are never tests.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
cd "$root"
for b in "$build"/bench/*; do
  [[ -x "$b" && -f "$b" ]] || continue
  echo "== $(basename "$b")"
  "$b" || echo "benchmark $(basename "$b") failed"
done
if [[ -f web/package.json ]]; then
  echo "== web domain"
  (cd web && npm run --silent bench) || echo "benchmark web domain failed"
fi
if [[ -f web/package.json ]]; then echo "== web grid"; node bench/grid/grid-bench.mjs || echo "benchmark web grid failed"; fi
