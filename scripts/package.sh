#!/usr/bin/env bash
# Builds the Debian packages into dist/: scripts/package.sh [DIST_DIR]
# A release build of its own (build-package/) with the install prefix /usr
# and Debian's hardening flags; the packages are then checked with lintian
# when it is there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist=${1:-$root/dist}
build=${ORVANE_PACKAGE_BUILD:-$root/build-package}
mkdir -p "$dist"
dist=$(cd "$dist" && pwd)

cd "$root"
flags=()
if command -v dpkg-buildflags >/dev/null; then
  # Given on every configure: CMake reads CXXFLAGS only into a new cache, and
  # never CPPFLAGS, where the fortify switch lives.
  eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
  flags=("-DCMAKE_C_FLAGS=$CPPFLAGS $CFLAGS" "-DCMAKE_CXX_FLAGS=$CPPFLAGS $CXXFLAGS"
         "-DCMAKE_EXE_LINKER_FLAGS=$LDFLAGS" "-DCMAKE_SHARED_LINKER_FLAGS=$LDFLAGS")
  unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
fi
scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DORVANE_TESTS=OFF -DORVANE_BENCH=OFF -DORVANE_SANITIZE=OFF "${flags[@]}" >/dev/null

rm -f "$dist"/*.deb
(cd "$build" && cpack -G DEB -B "$build/_cpack" >/dev/null)
cp "$build"/_cpack/*.deb "$dist"/

# CPack runs ldconfig from maintainer scripts of its own making; Debian runs
# it by trigger. A package whose scripts are only that gets the trigger
# instead of them.
ldconfig_only() {
  [ "$(sed '/^$/d' "$1")" = "$(printf '#!/bin/sh\nset -e\nif [ "$1" = "%s" ]; then\n\tldconfig\nfi' "$2")" ]
}
for deb in "$dist"/*.deb; do
  tree=$(mktemp -d)
  dpkg-deb -R "$deb" "$tree/p"
  control=$tree/p/DEBIAN
  if [ -f "$control/postinst" ] && ldconfig_only "$control/postinst" configure &&
     { [ ! -f "$control/postrm" ] || ldconfig_only "$control/postrm" remove; }; then
    rm -f "$control/postinst" "$control/postrm"
    echo "activate-noawait ldconfig" >"$control/triggers"
    chmod 644 "$control/triggers"
    dpkg-deb --root-owner-group -b "$tree/p" "$deb" >/dev/null
  fi
  rm -rf "$tree"
done
ls -1 "$dist"/*.deb

if command -v lintian >/dev/null; then
  # Findings are printed; errors fail the build.
  lintian --fail-on error "$dist"/*.deb
fi
