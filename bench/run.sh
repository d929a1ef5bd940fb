#!/usr/bin/env bash
# Runs the C++ benchmarks beside their NumPy yardsticks on this machine and
# prints the ratios against the goals.
#
#   bench/run.sh [BUILD_DIR]      (default: build; the benchmarks are built when missing)
#
# Exit code 0 when every goal is met, 1 otherwise.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
py=/usr/bin/python3 # Debian's interpreter, which has python3-numpy

if [ ! -x "$build/bench/bench_build" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BENCH=ON >/dev/null
  cmake --build "$build" -j"$(nproc)" --target bench_build
  cmake --build "$build" -j"$(nproc)" --target bench_csv 2>/dev/null || true
fi

# The benchmarks that talk to Orvane start the server of this tree: up to date first.
if [ -x "$build/ui/app/orvane" ]; then
  cmake --build "$build" --target orvane >/dev/null
fi

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), load $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
echo "== BuildOutput (bench_build) vs bench/yardstick.py"
"$py" "$root/bench/yardstick.py" --bench "$build/bench/bench_build" || status=1
if [ -x "$build/bench/bench_csv" ] && [ -f "$root/bench/yardstick_csv.py" ]; then
  echo "== data CSV (bench_csv) vs bench/yardstick_csv.py"
  "$py" "$root/bench/yardstick_csv.py" --bench "$build/bench/bench_csv" || status=1
fi
# Benchmarks without a yardstick: their own figures only.
for b in "$build"/bench/bench_*; do
  case "$(basename "$b")" in bench_build | bench_csv) continue ;; esac
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 2>/dev/null | grep -v '^\*\*\*WARNING' || status=1
done
exit $status
