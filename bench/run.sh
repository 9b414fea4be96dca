#!/usr/bin/env bash
# Benchmarks measure each goal against a baseline in the same run; they are never tests. Each writes
# its goals to $KESTROW_BENCH_RESULTS/<benchmark>.json and the run ends with one table of them all.
# Exits non-zero only when a benchmark failed to run; a goal that does not hold is reported.
# Usage: run.sh [build folder] [benchmark name...]; with names, only those run (bridge_bench,
# "web domain", "web grid") and the results of the others are kept.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-build}" && pwd)"
shift $(($# > 0 ? 1 : 0))
only=("$@")
cd "$root"
export KESTROW_BENCH_RESULTS="${KESTROW_BENCH_RESULTS:-$build/bench-results}"
((${#only[@]} == 0)) && rm -rf "$KESTROW_BENCH_RESULTS"
mkdir -p "$KESTROW_BENCH_RESULTS"
failed=()

# run_bench <name> <command...>
run_bench() {
  local name="$1"
  shift
  if ((${#only[@]} > 0)) && [[ " ${only[*]} " != *" $name "* ]]; then return; fi
  echo "== $name"
  if ! "$@"; then
    echo "benchmark $name failed"
    failed+=("$name")
  fi
}

for b in "$build"/bench/*; do
  [[ -x "$b" && -f "$b" ]] || continue
  run_bench "$(basename "$b")" "$b"
done
if [[ -f web/package.json ]]; then
  run_bench "web domain" bash -c 'cd web && npm run --silent bench'
  run_bench "web grid" node bench/grid/grid-bench.mjs
fi

echo
python3 bench/summary.py "$KESTROW_BENCH_RESULTS" || failed+=("summary")
if ((${#failed[@]} > 0)); then
  echo "failed to run: ${failed[*]}"
  exit 1
fi
