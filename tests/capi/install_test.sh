#!/usr/bin/env bash
# install_test.sh BUILD_DIR WORK_DIR: installs the C API components into a fresh
# prefix, checks the manual page, and builds the example against it with
# pkg-config.
set -euo pipefail
build=$1 work=$2
rm -rf "$work"; mkdir -p "$work"
prefix=$work/prefix
for component in liborvane-api1 liborvane-api-dev python3-orvane; do
  cmake --install "$build" --prefix "$prefix" --component "$component" >/dev/null
done
libdir=$(dirname "$(dirname "$(find "$prefix" -name orvane_api.pc)")")
test -f "$prefix/include/orvane_api.h"
test -L "$libdir/liborvane_api.so"
test -f "$libdir/liborvane_api.so.1"
test -f "$prefix/lib/python3/dist-packages/orvane_api.py"
# The manual page: installed with the header, clean for man, every function of
# the header in it.
page=$prefix/share/man/man3/orvane_api.3.gz
test -f "$page" || { echo "not installed: share/man/man3/orvane_api.3.gz" >&2; exit 1; }
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null || true)
[ -z "$warnings" ] || { echo "orvane_api.3: $warnings" >&2; exit 1; }
text=$(MANWIDTH=200 man -l "$page" 2>/dev/null)
for function in $(grep -oE '^int Gen[A-Za-z]+' "$(dirname "$0")/../../capi/orvane_api.h" | awk '{print $2}'); do
  grep -q "int $function(" <<<"$text" || { echo "orvane_api(3) lacks $function" >&2; exit 1; }
done
example=$(find "$prefix" -name first_output.c)
export PKG_CONFIG_PATH=$libdir/pkgconfig
# The .pc file carries the configured prefix: point it at this one.
cc -std=c99 -Wall -Wextra -pedantic -Werror "$example" -o "$work/first_output" \
  $(pkg-config --define-variable=prefix="$prefix" --cflags --libs orvane_api)
# Captured first: grep -q would end ldd early, and pipefail would take that for a failure.
linked=$(LD_LIBRARY_PATH=$libdir ldd "$work/first_output")
if ! grep -q "liborvane_api.so.1 => $libdir" <<<"$linked"; then
  echo "$linked"; echo "example not linked to the installed library" >&2; exit 1
fi
echo "installed and built: $work/first_output"
