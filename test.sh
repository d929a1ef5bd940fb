#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a plain build, a
# sanitizer build (ASan + UBSan) and bounded fuzz runs.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
scripts/deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
rt=$(mktemp -d /tmp/orvane-test-rt.XXXXXX); chmod 700 "$rt"
export XDG_RUNTIME_DIR=$rt
trap 'rm -rf "$rt"' EXIT

echo "== format"
scripts/check-format.sh

echo "== build and test"
scripts/build.sh build
# The plain run also builds the Debian packages and checks them.
ORVANE_PACKAGE_TEST=1 ctest --test-dir build --output-on-failure -j"$jobs" --timeout 900

echo "== sanitizer build and test"
scripts/build.sh build-asan -DORVANE_SANITIZE=ON -DORVANE_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 900

if [ -f fuzz/CMakeLists.txt ]; then
  echo "== fuzz targets"
  CC=clang CXX=clang++ scripts/build.sh build-fuzz -DORVANE_FUZZ=ON -DORVANE_GUI=OFF -DORVANE_BENCH=OFF
  seconds=${ORVANE_FUZZ_SECONDS:-30}
  for target in build-fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    work=build-fuzz/corpus/$name; mkdir -p "$work"
    seeds=$root/fuzz/corpus/${name#fuzz_}
    dirs=("$work"); [ -d "$seeds" ] && dirs+=("$seeds")
    log=build-fuzz/$name.log
    echo "-- $name for ${seconds}s"
    # Regression seeds first, whole, then a bounded run that grows a private
    # corpus of inputs up to 16 KiB (the seeds of over-long lines would
    # otherwise make every mutation that long).
    if [ -d "$seeds" ] && ! "$target" -runs=0 "$seeds" >"$log" 2>&1; then
      tail -n 40 "$log"; echo "$name: a regression seed fails"; exit 1
    fi
    if ! "$target" -max_total_time="$seconds" -max_len=16384 -rss_limit_mb=2048 -timeout=10 "${dirs[@]}" >"$log" 2>&1; then
      tail -n 60 "$log"; echo "$name: fuzzing found a failure (see $log)"; exit 1
    fi
    tail -n 1 "$log"
  done
fi
echo "== all tests passed"
