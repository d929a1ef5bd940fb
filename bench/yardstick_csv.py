#!/usr/bin/python3
"""The NumPy yardstick of the data CSV paths.

Times numpy.savetxt(fmt='%.3f') of a full 262144-sample buffer (16 channels of
16384 frames, the data bench_csv writes) and numpy.loadtxt of a 262144-row
one-column data CSV. With --bench PATH it also runs that bench_csv program and
prints both side by side with the goal (at least 10 times faster).

    /usr/bin/python3 bench/yardstick_csv.py [--bench build/bench/bench_csv] [--json]
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

CHANNELS = 16
FRAMES = 262144 // CHANNELS
ROWS = 262144
GOAL = 10.0


def full_buffer():
    j = np.arange(FRAMES, dtype=np.float64)[:, None]
    c = np.arange(CHANNELS, dtype=np.float64)[None, :]
    return (10.0 * np.sin(2.0 * np.pi * (c + 1) * j / FRAMES)).astype(np.float32)


def header(channels, rows):
    return "Generator Waveform\r\nVersion,Channels,Number\r\n144,%d,%d\r\nData" % (channels, rows)


def best_of(fn, repeat):
    best = float("inf")
    for _ in range(repeat):
        t0 = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t0)
    return best * 1000.0


def yardstick(folder, repeat):
    data = full_buffer()
    out = os.path.join(folder, "all.csv")
    write_ms = best_of(
        lambda: np.savetxt(out, data, fmt="%.3f", delimiter=",", newline=",\r\n",
                           header=header(CHANNELS, FRAMES), comments=""),
        repeat)

    column = (10.0 * np.sin(2.0 * np.pi * 7.0 * np.arange(ROWS) / ROWS)).astype(np.float32)
    src = os.path.join(folder, "import.csv")
    np.savetxt(src, column, fmt="%.3f", newline=",\r\n", header=header(1, ROWS), comments="")
    read_ms = best_of(lambda: np.loadtxt(src, delimiter=",", skiprows=4, usecols=0, dtype=np.float32), repeat)
    return {"write_all_channels_csv": write_ms, "import_data_csv": read_ms}


def run_bench(path, repeat):
    out = subprocess.run([path, "--benchmark_format=json", "--benchmark_repetitions=%d" % repeat],
                         check=True, capture_output=True, text=True).stdout
    # The best repetition, as for the yardstick: other load only slows runs down.
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        name = b["run_name"].split("/")[0]
        times[name] = min(times.get(name, float("inf")), b["real_time"] * scale)
    return {"write_all_channels_csv": times["BM_WriteAllChannelsCsv"],
            "import_data_csv": times["BM_ReadArbitraryData"]}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bench", help="bench_csv program to set beside the yardstick")
    ap.add_argument("--repeat", type=int, default=5, help="runs of each; the best counts")
    ap.add_argument("--json", action="store_true", help="print one JSON object")
    args = ap.parse_args()

    base = "/dev/shm" if os.path.isdir("/dev/shm") else None  # as bench_csv: memory, not disk
    with tempfile.TemporaryDirectory(prefix="orvane-yardstick-csv.", dir=base) as folder:
        numpy_ms = yardstick(folder, args.repeat)
    ours_ms = run_bench(args.bench, args.repeat) if args.bench else None

    if args.json:
        print(json.dumps({"numpy_ms": numpy_ms, "orvane_ms": ours_ms}))
        return 0
    labels = {"write_all_channels_csv": "write all-channels CSV (262144 samples) vs numpy.savetxt",
              "import_data_csv": "import 262144-row data CSV vs numpy.loadtxt"}
    ok = True
    for key, label in labels.items():
        line = "%-58s numpy %8.2f ms" % (label, numpy_ms[key])
        if ours_ms:
            ratio = numpy_ms[key] / ours_ms[key]
            met = ratio >= GOAL
            ok = ok and met
            line += "  orvane %7.2f ms  %6.1fx  (goal %gx: %s)" % (ours_ms[key], ratio, GOAL,
                                                                  "met" if met else "NOT met")
        print(line)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
