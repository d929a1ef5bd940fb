#!/usr/bin/env bash
# Lists the C and C++ sources that deviate from .clang-format (clang-format-14).
# It reports and does not fail the run: format a listed file with
#   clang-format-14 -i FILE
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format-14 >/dev/null; then
  echo "format check skipped: clang-format-14 is not installed"
  exit 0
fi
deviating=()
while IFS= read -r -d '' f; do
  if ! clang-format-14 --dry-run --Werror "$f" >/dev/null 2>&1; then
    deviating+=("$f")
  fi
done < <(git ls-files -z -- '*.c' '*.cpp' '*.h' 2>/dev/null)
if [ ${#deviating[@]} -eq 0 ]; then
  echo "format: every source follows .clang-format"
else
  echo "format: ${#deviating[@]} sources deviate from .clang-format (clang-format-14 -i FILE):"
  printf '  %s\n' "${deviating[@]}"
fi
