#!/usr/bin/python3
"""pyvisa (with the pyvisa-py backend) against a running network instrument.

    /usr/bin/python3 real_clients.py --port PORT [--board-name DAC001]
        [--setting "VAL {}|VAL?"] [--values 5,7] [--block "DATA |DATA?"]
        [--idn-file FILE]

Talks to 127.0.0.1 only: TCPIP0::127.0.0.1::PORT::SOCKET (board 0) and
PORT+1 (board 1), and TCPIP0::127.0.0.1::INSTR, ::inst1::INSTR and
::<board name>::INSTR over VXI-11 (found through rpcbind). Checks the
identification on every path, per-connection error queues, the status byte,
device clear, VXI-11 locks between two sessions, that a setting outlives its
connection and is refused to a second session while the first holds the lock,
and (with --block) a 10000-point float32 block upload on both transports.
Never lists resources: that would broadcast.
"""

import argparse
import sys

import pyvisa
from pyvisa import constants, errors

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def same_value(answer, value):
    try:
        return abs(float(answer) - float(value)) <= 1e-6 * max(1.0, abs(float(value)))
    except ValueError:
        return answer.strip() == value


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--board-name", default="DAC001")
    parser.add_argument("--setting", default="VAL {}|VAL?")
    parser.add_argument("--values", default="5,7")
    parser.add_argument("--block", default="DATA |DATA?")
    parser.add_argument("--idn-file")
    args = parser.parse_args()
    set_text, get_text = args.setting.split("|")
    first, second = args.values.split(",")

    rm = pyvisa.ResourceManager("@py")

    def open_resource(name):
        r = rm.open_resource(name, open_timeout=5000)
        r.timeout = 5000
        r.read_termination = "\n"
        r.write_termination = "\n"
        return r

    raw = open_resource(f"TCPIP0::127.0.0.1::{args.port}::SOCKET")
    raw1 = open_resource(f"TCPIP0::127.0.0.1::{args.port + 1}::SOCKET")
    vxi = open_resource("TCPIP0::127.0.0.1::INSTR")
    vxi1 = open_resource("TCPIP0::127.0.0.1::inst1::INSTR")
    vxi_named = open_resource(f"TCPIP0::127.0.0.1::{args.board_name}::INSTR")

    idn = raw.query("*IDN?")
    check(len(idn) > 0, f"raw socket *IDN? answers: {idn!r}")
    check(vxi.query("*IDN?") == idn, "VXI-11 inst0 is board 0 of the raw socket")
    idn1 = raw1.query("*IDN?")
    check(vxi1.query("*IDN?") == idn1, "VXI-11 inst1 is board 1 (base port + 1)")
    check(vxi_named.query("*IDN?") == idn1, f"VXI-11 {args.board_name} is board 1")
    if args.idn_file:
        with open(args.idn_file, "w") as f:
            f.write(idn + "\n")

    # Each connection has its own error queue.
    for r in (raw, vxi):
        r.write("*CLS")
    raw.write("BOGUS:HEADER")
    check(vxi.query("SYST:ERR?").startswith("0,"), "VXI-11 session sees no error of the raw session")
    check(raw.query("SYST:ERR?").startswith("-113"), "raw session reads its own -113")
    vxi.write("BOGUS:HEADER")
    check(vxi.query("SYST:ERR?").startswith("-113"), "VXI-11 session reads its own -113")
    check(raw.query("SYST:ERR?").startswith("0,"), "raw error queue empty again")

    # Status byte and device clear over VXI-11.
    vxi.write("*IDN?")
    check(vxi.read_stb() & 0x10 == 0x10, "status byte shows a waiting answer (MAV)")
    check(vxi.read() == idn, "the waiting answer reads after the status byte")
    vxi.write("*IDN?")
    vxi.clear()
    try:
        vxi.read()
        check(False, "device clear drops the waiting answer")
    except errors.VisaIOError as e:
        check(e.error_code == constants.StatusCode.error_timeout, "device clear drops the waiting answer")
    check(vxi.query("*IDN?") == idn, "the link works after device clear")

    # A setting outlives its connection (as `lxi scpi` once per command needs).
    vxi.write(set_text.format(first))
    vxi.close()
    again = open_resource("TCPIP0::127.0.0.1::INSTR")
    check(same_value(again.query(get_text), first), "a setting made over VXI-11 reads in the next connection")
    check(same_value(raw.query(get_text), first), "and on the raw socket")

    # Locks: the holder excludes the other session until it unlocks.
    other = open_resource("TCPIP0::127.0.0.1::INSTR")
    again.lock_excl()
    try:
        other.lock_excl(timeout=200)
        check(False, "a second session cannot take a held lock")
    except errors.VisaIOError as e:
        check(e.error_code == constants.StatusCode.error_resource_locked, "a second session cannot take a held lock")
    other.write(set_text.format(second))
    check(same_value(again.query(get_text), first), "the locked instrument refuses the other session's setting")
    other.write("*CLS")
    again.unlock()
    other.lock_excl(timeout=200)
    other.write(set_text.format(second))
    check(same_value(again.query(get_text), second), "after the unlock the other session sets it")
    other.unlock()

    # A block upload on both transports.
    if args.block:
        write_text, check_text = args.block.split("|")
        import struct

        points = [((i % 200) - 100) / 100.0 for i in range(10000)]
        payload = struct.pack("<%df" % len(points), *points)
        expected = f"{len(payload)},{sum(payload)}"
        for name, r in (("raw socket", raw), ("VXI-11", other)):
            r.write_binary_values(write_text, points, datatype="f", is_big_endian=False)
            check(r.query(check_text) == expected, f"a 10000-point float32 block over the {name}")

    for r in (raw, raw1, vxi1, vxi_named, again, other):
        r.close()
    rm.close()
    if failures:
        print(f"{len(failures)} checks failed", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
