#!/usr/bin/env bash
# install_test.sh BUILD_DIR WORK_DIR: installs the C API components into a fresh
# prefix and builds the example against it with pkg-config.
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
