#!/usr/bin/env bash
# Runs every fuzz target of a sanitizer build from its seed corpus in tests/fuzz/corpus.
#   brief (make test): 15 seconds each.   long (make fuzz): 10 million runs each.
# New inputs that find new paths go to <build>/fuzz/corpus, never into the repository; a crash ends
# the run non-zero and leaves its input in <build>/fuzz/crashes.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: fuzz.sh <sanitizer build folder> [brief|long]}"
mode="${2:-brief}"
case "$mode" in
  brief) limit=(-max_total_time=15) ;;
  long) limit=(-runs=10000000) ;;
  *) echo "fuzz.sh: mode is brief or long" >&2; exit 2 ;;
esac
# The request line and the gate take messages of any size; the others read short texts.
max_len_of() { case "$1" in request_line | operation_gate) echo 65536 ;; *) echo 4096 ;; esac; }

status=0
mkdir -p "$build/fuzz/crashes"
for target in "$build"/fuzz/fuzz_*; do
  [[ -x "$target" && -f "$target" ]] || continue
  name="${target##*/fuzz_}"
  seeds="$root/tests/fuzz/corpus/$name"
  found="$build/fuzz/corpus/$name"
  mkdir -p "$found"
  log="$build/fuzz/$name.log"
  ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" \
    "$target" "${limit[@]}" -max_len="$(max_len_of "$name")" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz/crashes/$name-" "$found" "$seeds" >"$log" 2>&1
  rc=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  if ((rc != 0)); then
    echo "fuzz $name: FAILED after ${runs:-?} runs (log: $log)"
    grep -m5 -E "ERROR|SUMMARY|crash-|leak-|timeout-|oom-" "$log"
    status=1
  else
    echo "fuzz $name: ${runs:-?} runs, no crash"
  fi
done
exit $status
