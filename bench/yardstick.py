#!/usr/bin/python3
"""The NumPy yardstick of BuildOutput.

A straightforward vectorised NumPy version of the same computation as
bench_build: every period table of the set-up (whole-array formulas, double
precision where the build uses it), the noise draws of the shared generator,
the interleaved base block, zero fill and the auto burst, for the four set-ups
(a) default, (b) 16 frequency-swept sines, (c) 16 noise channels, (d) 16 mixed
channels with an auto burst. With --bench PATH it also runs that bench_build
program and prints both side by side with the goals.

    /usr/bin/python3 bench/yardstick.py [--bench build/bench/bench_build] [--json]
"""

import argparse
import json
import subprocess
import sys
import time

import numpy as np

N = 100000
CAPACITY = 262144
TWO_PI = 6.2831854820251465
PI = 3.1415927410125732
DEG = 0.017453293005625408
U = np.arange(N, dtype=np.float32) / np.float32(100000)  # u in single precision
UD = U.astype(np.float64)

# Goals against the yardstick: set-up -> (on every core, on one core).
GOALS = {"a_default": (10.0, None), "b_swept_sines": (20.0, 4.0), "c_noise": (20.0, 4.0),
         "d_mixed_burst": (20.0, 4.0)}
# The floor: a 16-channel build writes about 7.4 MB, which this machine writes
# in about 0.4 ms.
FLOOR_MB_PER_MS = 7.4 / 0.4

# The generator state after k + 1 draws from s is MUL[k] * s + ADD[k] (mod 2^32).
with np.errstate(over="ignore"):
    MUL = np.cumprod(np.full(2 * N, 214013, dtype=np.uint32), dtype=np.uint32)
    ADD = np.cumsum(np.concatenate(([1], MUL[:-1])).astype(np.uint32), dtype=np.uint32) * np.uint32(2531011)


class Channel:
    def __init__(self, **kw):
        self.waveform = 0
        self.amplitude = 10.0
        self.offset = 0.0
        self.duty = 50.0
        self.phase = 0.0
        self.freqrate = 0
        self.sweep = 0
        self.sweep_time = 1
        self.sweep_item1 = 1.0
        self.sweep_item2 = 1.0
        self.__dict__.update(kw)


class SetUp:
    def __init__(self, channels, frequency=1.0, burst=None):
        self.channels = channels
        self.frequency = frequency
        self.burst = burst  # (waves, stop waves) of an auto burst
        self.data_num = auto_data_num(frequency)


def auto_data_num(f):
    for bound, n in ((800, 10), (400, 25), (200, 50), (80, 100), (40, 250), (20, 500)):
        if f > bound:
            return n
    return 1000


def f32(x):
    return np.float32(x)


def rotate(base, phase):
    p = phase + 360.0 if phase < 0 else phase
    shift = int(f32(100000) * f32(p / 360.0))
    return np.roll(base, -shift)


def ramp(ch, a, o):
    return rotate(U * (f32(2) * a) - a + o, ch.phase)


def noise(a, o, state):
    states = MUL * np.uint32(state) + ADD
    r = (states >> np.uint32(16)) & np.uint32(0x7FFF)
    r1 = r[0::2].astype(np.float64) / 32767.0
    r2 = r[1::2].astype(np.float64) / 32767.0
    valid = (r1 != 0.0) & (r2 != 0.0)
    with np.errstate(divide="ignore"):
        g = np.sqrt(-2.0 * np.log(r1)).astype(np.float32) * np.sin(TWO_PI * r2).astype(np.float32)
    # A pair with a zero draw keeps the value before it (0.1 at the start).
    last = np.maximum.accumulate(np.where(valid, np.arange(N), -1))
    g = np.where(last >= 0, g[np.maximum(last, 0)], f32(0.1))
    return (g / f32(5)) * a + o, int(states[-1])


def table(ch, frequency_hz, state):
    a = f32(ch.amplitude)
    o = f32(ch.offset)
    ph = ch.phase * DEG
    w = ch.waveform
    if w == 0:
        if ch.sweep == 1:
            s, e = float(f32(ch.sweep_item1)), float(f32(ch.sweep_item2))
            h = float(f32(frequency_hz)) / ch.sweep_time
            t = UD / h
            v = a * np.sin(TWO_PI * (s * t + (e - s) * h * 0.5 * (t * t)) + ph)
        else:
            v = a * np.sin(TWO_PI * UD + ph)
        return v.astype(np.float32) + o, state
    if w == 1:
        return np.full(N, o, dtype=np.float32), state
    if w == 2:
        d = ch.duty
        if d in (0.0, 100.0):
            return ramp(ch, -a if d == 0.0 else a, o), state
        g = 50.0 / (100.0 - d)
        up = (50.0 / d) * (4.0 * float(a) * UD) - float(a)
        down = float(a) + 4.0 * float(a) * g * (d / 100.0) - g * (4.0 * float(a) * UD)
        base = np.where((d / 100.0) * 360.0 > UD * 360.0, up, down).astype(np.float32) + o
        return rotate(base, ch.phase), state
    if w == 3:
        return ramp(ch, a, o), state
    if w == 4:
        p = ch.phase + 360.0 if ch.phase < 0 else ch.phase
        angle = np.fmod(UD * 360.0 + p, 360.0)
        return np.where(ch.duty / 100.0 > angle / 360.0, o + a, o - a).astype(np.float32), state
    return noise(a, o, state)


def gcd(a, b):
    while b:
        a, b = b, a % b
    return a


def build(s, state, samples):
    """One BuildOutput: the tables, the base block, zero fill, the burst."""
    period = 1
    for ch in s.list[:s.channels]:
        if ch.sweep and ch.sweep_time >= 1:
            period = period // gcd(period, ch.sweep_time) * ch.sweep_time
    tables = []
    for ch in s.list:
        t, state = table(ch, s.frequency, state)
        tables.append(t)
    n = s.data_num
    block = s.channels * n
    q = (np.arange(n, dtype=np.float32) * f32(100000)) / f32(n)
    for c, ch in enumerate(s.list[:s.channels]):
        rate = period // ch.sweep_time if ch.sweep and ch.sweep_time >= 1 else period
        m = f32((ch.freqrate + 1) * rate)
        index = (q * m).astype(np.int64) % N
        samples[c:block:s.channels] = tables[c][index]
    samples[block:] = 0.0
    if s.burst:
        waves, stop = s.burst
        base = samples[:block].copy()
        samples[:stop * block] = np.tile(samples[:s.channels], stop * n)
        samples[stop * block:(stop + waves) * block] = np.tile(base, waves)
    return state


# The set-ups of bench_build.
def set_ups():
    a = SetUp(1)
    a.list = [Channel()]
    b = SetUp(16, 10.0)
    b.list = [Channel(amplitude=5.0, phase=10.0 * c, sweep=1, sweep_time=1 + c % 4, sweep_item1=10.0 + c,
                      sweep_item2=100.0 + 10.0 * c) for c in range(16)]
    c = SetUp(16, 10.0)
    c.list = [Channel(waveform=5, amplitude=2.0) for _ in range(16)]
    d = SetUp(16, 10.0, burst=(4, 4))
    d.list = [Channel(waveform=k % 6, amplitude=1.0 + 0.5 * k, offset=0.25 * (k % 3), phase=20.0 * k,
                      duty=25.0 + 3.0 * k, freqrate=k % 3) for k in range(16)]
    return {"a_default": a, "b_swept_sines": b, "c_noise": c, "d_mixed_burst": d}


def yardstick(min_seconds):
    samples = np.zeros(CAPACITY, dtype=np.float32)
    out = {}
    for name, s in set_ups().items():
        state = build(s, 1, samples)
        times = []
        t_end = time.perf_counter() + min_seconds
        while len(times) < 3 or time.perf_counter() < t_end:
            t0 = time.perf_counter()
            state = build(s, state, samples)
            times.append(time.perf_counter() - t0)
        out[name] = float(np.median(times)) * 1000.0
    return out


def run_bench(path):
    out = subprocess.run([path, "--benchmark_format=json", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        _, name, where = b["run_name"].split("/")[:3]
        times.setdefault(name, {})[where] = b["real_time"] * scale
        times[name]["mb"] = b.get("bytes_per_second", 0.0) * b["real_time"] * scale / 1e3 / 1e6
    return times


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bench", help="bench_build program to set beside the yardstick")
    ap.add_argument("--min-seconds", type=float, default=1.0, help="time spent on each set-up")
    ap.add_argument("--json", action="store_true", help="print one JSON object")
    args = ap.parse_args()

    numpy_ms = yardstick(args.min_seconds)
    ours = None
    if args.bench:
        ours = run_bench(args.bench)
        # NumPy again after the C++ run, keeping its better figure: a busy
        # machine then favours the yardstick, never the build.
        numpy_ms = {k: min(v, w) for (k, v), w in zip(numpy_ms.items(), yardstick(args.min_seconds).values())}
    if args.json:
        print(json.dumps({"numpy_ms": numpy_ms, "orvane_ms": ours}))
        return 0
    ok = True
    for name, ms in numpy_ms.items():
        line = "BuildOutput %-14s numpy %8.2f ms" % (name, ms)
        if ours and name in ours:
            o = ours[name]
            goal_cores, goal_one = GOALS[name]
            r_cores = ms / o["cores"]
            r_one = ms / o["one_core"]
            met = r_cores >= goal_cores and (goal_one is None or r_one >= goal_one)
            ok = ok and met
            floor_ms = o["mb"] / FLOOR_MB_PER_MS
            line += "  orvane %7.3f ms on all cores (%5.1fx, goal %gx), %7.3f ms on one (%5.1fx%s)" % (
                o["cores"], r_cores, goal_cores, o["one_core"], r_one,
                ", goal %gx" % goal_one if goal_one else "")
            line += "; %.1f MB written, %.1fx the memory floor: %s" % (o["mb"], o["cores"] / floor_ms,
                                                                         "met" if met else "NOT met")
        print(line)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
