#!/usr/bin/env bash
# exports.sh LIBRARY HEADER: the library defines exactly the functions the header declares.
set -euo pipefail
lib=$1 header=$2
exported=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
declared=$(grep -oE '^int Gen[A-Za-z]+' "$header" | awk '{print $2}' | sort)
if [ "$exported" != "$declared" ]; then
  diff <(echo "$declared") <(echo "$exported") || true
  echo "exports differ from the header (< declared, > exported)" >&2
  exit 1
fi
echo "$(echo "$exported" | wc -l) exports, as declared"
