#!/usr/bin/env bash
# The C++ of the repository against .clang-format: --check lists what differs and fails,
# without arguments the files are formatted in place. One version, so every machine agrees.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
mapfile -t files < <(find src tests bench tools -name '*.cpp' -o -name '*.h' | sort)
if [[ "${1:-}" == "--check" ]]; then
  clang-format-14 --dry-run -Werror "${files[@]}"
else
  clang-format-14 -i "${files[@]}"
fi
