#!/usr/bin/env bash
# Runs every test layer; ends non-zero when any layer fails.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
cd "$root"
status=0

echo "== native tests (ctest)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=1
# Summaries that passing tests leave behind (ctest shows their output only on failure).
cat "$build"/test-summaries/*.txt 2>/dev/null || true

if [[ -f web/package.json ]]; then
  echo "== interface lint (eslint)"
  (cd web && npm run --silent lint) || status=1
  echo "== interface tests (vitest)"
  (cd web && KESTROW_COMMAND_RUNNER="$root/$build/command-runner" npm run --silent test) || status=1
  echo "== interface in a browser (playwright)"
  # The desktop flows drive the interface in Chromium over the command runner and the probe stubs.
  (cd web && KESTROW_BUILD_DIR="$root/$build" KESTROW_COMMAND_RUNNER="$root/$build/command-runner" npm run --silent e2e) || status=1
fi

exit $status
