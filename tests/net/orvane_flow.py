#!/usr/bin/python3
"""A full session of Orvane's network instrument through pyvisa-py, against a
running `orvane --scpi` whose simulated boards write their captures:

    /usr/bin/python3 orvane_flow.py --port PORT --capture-dir DIR

Over the raw socket of board 0 and VXI-11 (inst0): *IDN?, three channels set
up (sine, square, arbitrary from a 10000-point float32 block), output on,
status, output off, the error queue after bad commands; the board's capture
must show what was set. Then the output keeps playing after its connection
ends, until OUTPut OFF. Talks to 127.0.0.1 only; never lists resources.
"""

import argparse
import os
import struct
import sys
import time

import pyvisa

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def read_capture(path):
    """The header fields and the channel columns of a capture file."""
    header, columns = {}, None
    with open(path) as f:
        for line in f:
            line = line.strip()
            if columns is None:
                if line == "data":
                    columns = [[] for _ in range(int(header["channels"]))]
                else:
                    key, value = line.split("=", 1)
                    header[key] = value
            elif line:
                for column, value in zip(columns, line.split(",")):
                    column.append(float(value))
    return header, columns or []


def wait_for_capture(path, since, timeout=10.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if os.path.exists(path) and os.path.getmtime(path) >= since:
            return True
        time.sleep(0.05)
    return False


def near(a, b, tolerance):
    return abs(a - b) <= tolerance


def flow(r, name, capture):
    r.write("*RST;*CLS")
    check(r.query("SYST:ERR?").startswith("0,"), f"{name}: a reset instrument has no error")
    r.write("SYST:CHAN 3")
    r.write("FREQ 50")
    r.write("SOUR1:FUNC SIN;:SOUR1:VOLT:UNIT VPK;:SOUR1:VOLT 2;:SOUR1:VOLT:OFFS 0.5")
    r.write("SOUR2:FUNC SQU;:SOUR2:VOLT:UNIT VPK;:SOUR2:VOLT 1;:SOUR2:FUNC:SQU:DCYC 25")
    points = [((i % 200) - 100) / 100.0 for i in range(10000)]
    r.write_binary_values("SOUR3:DATA:ARB ", points, datatype="f", is_big_endian=False)
    r.write("SOUR3:FUNC ARB")
    check(r.query("SYST:ERR?").startswith("0,"), f"{name}: the set-up is taken without an error")
    check(r.query("SYST:CHAN?") == "3", f"{name}: three channels")
    check(r.query("SOUR2:FUNC?").startswith("SQU"), f"{name}: channel 2 plays a square")
    check(r.query("SOUR3:FUNC?").startswith("ARB"), f"{name}: channel 3 plays the uploaded points")

    started = time.time() - 1
    r.write("OUTP ON")
    check(r.query("*OPC?") == "1", f"{name}: *OPC? after the start")
    check(r.query("OUTP?") == "1", f"{name}: the output runs")
    condition = int(r.query("STAT:OPER:COND?"))
    check(condition & 256 == 256, f"{name}: the operation condition says running ({condition})")
    check(wait_for_capture(capture, started), f"{name}: the board wrote its capture")
    header, columns = read_capture(capture)
    check(header.get("channels") == "3" and len(columns) == 3, f"{name}: the board plays three channels")
    if len(columns) == 3 and columns[0]:
        frames = int(header["frames"])
        period_us = frames * float(header["sampling_clock_us"])
        check(near(period_us, 1e6 / 50, 1e6 / 50 * 0.01), f"{name}: one period lasts 20 ms ({period_us:.0f} us)")
        sine, square, arb = columns
        check(near(max(sine), 2.5, 0.01) and near(min(sine), -1.5, 0.01),
              f"{name}: channel 1 swings from -1.5 to 2.5 V ({min(sine):.3f}..{max(sine):.3f})")
        high = sum(1 for v in square if v > 0) / len(square)
        check(near(high, 0.25, 0.01) and near(max(square), 1, 0.01),
              f"{name}: channel 2 is high a quarter of the period at 1 V ({high:.3f})")
        # The board plays `frames` points of the period: the block's points
        # at the same places in it.
        expected = [points[k * len(points) // frames] for k in range(frames)]
        worst = max(abs(a - b) for a, b in zip(arb, expected))
        check(len(arb) == frames and worst <= 1e-3,
              f"{name}: channel 3 plays the block's points (largest difference {worst:.6f} V)")
    r.write("OUTP OFF")
    check(r.query("OUTP?") == "0", f"{name}: the output stops")

    r.write("*CLS")
    r.write("SOUR1:VOLT 1000")
    r.write("NO:SUCH:HEADER")
    r.write("SOUR17:VOLT 1")
    errors = [r.query("SYST:ERR?") for _ in range(4)]
    check(errors[0].startswith("22001,"), f"{name}: an amplitude out of range answers 22001 ({errors[0]})")
    check(errors[1].startswith("-113,"), f"{name}: an unknown header answers -113 ({errors[1]})")
    check(errors[2].startswith("-114,"), f"{name}: channel 17 answers -114 ({errors[2]})")
    check(errors[3] == '0,"No error"', f"{name}: then the queue is empty")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--capture-dir", required=True)
    args = parser.parse_args()
    capture = os.path.join(args.capture_dir, "DAC000.capture")

    rm = pyvisa.ResourceManager("@py")

    def open_resource(name):
        r = rm.open_resource(name, open_timeout=5000)
        r.timeout = 5000
        r.read_termination = "\n"
        r.write_termination = "\n"
        return r

    raw = open_resource(f"TCPIP0::127.0.0.1::{args.port}::SOCKET")
    check(raw.query("*IDN?").split(",")[2] == "DAC000", "raw socket: board 0 is DAC000")
    flow(raw, "raw socket", capture)
    raw.close()
    vxi = open_resource("TCPIP0::127.0.0.1::INSTR")
    check(vxi.query("*IDN?").split(",")[2] == "DAC000", "VXI-11: inst0 is DAC000")
    flow(vxi, "VXI-11", capture)

    # The output belongs to the instrument, not to the connection.
    vxi.write("OUTP ON")
    vxi.close()
    again = open_resource(f"TCPIP0::127.0.0.1::{args.port}::SOCKET")
    check(again.query("OUTP?") == "1", "the output keeps playing after its connection ended")
    again.write("OUTP OFF")
    check(again.query("OUTP?") == "0", "until OUTPut OFF")
    again.close()
    rm.close()
    if failures:
        print(f"{len(failures)} checks failed", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
