#!/usr/bin/env bash
# Runs every test layer; ends non-zero when any layer fails.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
sanitize="${2:-}"
cd "$root"
status=0

echo "== native tests (ctest)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=1
# Summaries that passing tests leave behind (ctest shows their output only on failure).
cat "$build"/test-summaries/*.txt 2>/dev/null || true

if [[ -n "$sanitize" ]]; then
  echo "== native tests under AddressSanitizer and UndefinedBehaviorSanitizer (ctest, $sanitize)"
  ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir "$sanitize" --output-on-failure -j "$(nproc)" || status=1
  echo "== fuzz targets, briefly"
  bash tools/fuzz.sh "$sanitize" brief || status=1
fi

echo "== C++ formatting (clang-format)"
bash tools/format.sh --check || status=1

if [[ -f web/package.json ]]; then
  echo "== interface lint (eslint)"
  (cd web && npm run --silent lint) || status=1
  echo "== interface tests (vitest)"
  (cd web && KESTROW_HOST_SUITES=required KESTROW_COMMAND_RUNNER="$root/$build/command-runner" npm run --silent test) || status=1
  echo "== interface in a browser (playwright)"
  # The desktop flows drive the interface in Chromium over the command runner and the probe stubs.
  (cd web && KESTROW_BUILD_DIR="$root/$build" KESTROW_COMMAND_RUNNER="$root/$build/command-runner" npm run --silent e2e) || status=1
fi

exit $status
