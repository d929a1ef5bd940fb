"""One Orvane serving the bus and the network at once: started by the bus
(private, from with-private-bus.sh) with [Scpi] Listen in its settings, so
that a client's document and the network instrument share the process and
its boards. A board that one plays is refused to the other, both ways, with
10006; the instrument keeps serving after the bus document has gone.

    /usr/bin/python3 bus_and_scpi.py
"""
import os
import pathlib
import signal
import socket
import sys
import time

import dbus

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def free_ports():
    for _ in range(50):
        with socket.socket() as a:
            a.bind(("127.0.0.1", 0))
            port = a.getsockname()[1]
            try:
                with socket.socket() as b:
                    b.bind(("127.0.0.1", port + 1))
            except OSError:
                continue
        return port
    raise SystemExit("no two free ports")


class Scpi:
    def __init__(self, port):
        for _ in range(100):
            try:
                self.s = socket.create_connection(("127.0.0.1", port), 1)
                break
            except OSError:
                time.sleep(0.1)
        else:
            raise SystemExit(f"nothing listens on {port}")
        self.s.settimeout(5)
        self.buffer = b""

    def query(self, line):
        self.s.sendall(line.encode() + b"\n")
        while b"\n" not in self.buffer:
            self.buffer += self.s.recv(4096)
        answer, self.buffer = self.buffer.split(b"\n", 1)
        return answer.decode()


port = free_ports()
config = pathlib.Path(os.environ["XDG_CONFIG_HOME"]) / "KORVEL"
config.mkdir(parents=True, exist_ok=True)
(config / "Orvane.conf").write_text(f"[Scpi]\nListen=127.0.0.1:{port}\nVxi11=false\n")

bus = dbus.SessionBus()
factory = bus.get_object("org.orvane.Orvane", "/org/orvane/Orvane")
path = factory.CreateDocument(dbus_interface="org.orvane.Orvane.Factory")
pid = int(bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus").GetConnectionUnixProcessID(
    "org.orvane.Orvane", dbus_interface="org.freedesktop.DBus"))
doc = dbus.Interface(bus.get_object("org.orvane.Orvane", path), "org.orvane.Orvane.IOrvane")
try:
    check(doc.OpenApplication(dbus.Int16(1), "DAC000", "") == 0, "the bus client opens DAC000")
    scpi = Scpi(port)
    check(",DAC000," in scpi.query("*IDN?"), "the same Orvane serves DAC000 on the network")

    check(doc.StartOperation(dbus.Int16(0)) == 0, "the bus client plays DAC000")
    scpi.query("OUTP ON;*OPC?")
    error = scpi.query("SYST:ERR?")
    check(error.startswith("-221,") and "10006" in error, f"the instrument's start is refused: {error}")
    check(scpi.query("OUTP?") == "0", "and the instrument does not say it runs")

    check(doc.StopOperation(dbus.Int16(0)) == 0, "the bus client stops")
    check(scpi.query("OUTP ON;*OPC?") == "1" and scpi.query("OUTP?") == "1", "now the instrument plays DAC000")
    check(doc.StartOperation(dbus.Int16(0)) == 10006, "and the bus client's start answers 10006")
    result, status = doc.GetApplicationStatus()
    check(result == 0 and status & 1 == 0, f"its status does not say it runs ({status})")

    dbus.Interface(bus.get_object("org.orvane.Orvane", path), "org.orvane.Orvane.Document").Release()
    time.sleep(1.5)
    check(scpi.query("OUTP?") == "1", "the instrument plays on after the bus document has gone")
    scpi.query("OUTP OFF;*OPC?")
finally:
    # An Orvane serving instruments runs until it is ended.
    os.kill(pid, signal.SIGTERM)
    for _ in range(100):
        try:
            os.kill(pid, 0)
            time.sleep(0.1)
        except ProcessLookupError:
            break
if failures:
    print(f"{len(failures)} checks failed", file=sys.stderr)
    sys.exit(1)
