#!/usr/bin/env bash
# exports.sh LIBRARY HEADER: the library defines exactly the functions the header
# declares, and needs sd-bus and the C/C++ runtime only.
set -euo pipefail
lib=$1 header=$2
exported=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
declared=$(grep -oE '^int Gen[A-Za-z]+' "$header" | awk '{print $2}' | sort)
if [ "$exported" != "$declared" ]; then
  diff <(echo "$declared") <(echo "$exported") || true
  echo "exports differ from the header (< declared, > exported)" >&2
  exit 1
fi
needed=$(readelf -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
others=$(grep -vE '^(libsystemd\.so\.0|libstdc\+\+\.so\.6|libgcc_s\.so\.1|libc\.so\.6|libm\.so\.6|libasan\.so\.[0-9]+|libubsan\.so\.[0-9]+)$' <<<"$needed" || true)
if [ -n "$others" ]; then
  echo "the library needs more than sd-bus and the runtime: $others" >&2
  exit 1
fi
echo "$(echo "$exported" | wc -l) exports, as declared; needs $(echo $needed)"
