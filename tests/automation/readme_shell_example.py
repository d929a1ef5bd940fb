"""Runs the shell example of the README's Automation section as it stands, on
the private bus that with-private-bus.sh provides, and checks that it shows
the factory and a document's interface."""
import os
import pathlib
import subprocess
import sys

readme = pathlib.Path(sys.argv[1]).read_text(encoding="utf-8").splitlines()
start = next(i for i, line in enumerate(readme) if line.startswith("From a shell"))
first = next(i for i in range(start, len(readme)) if readme[i].startswith("    "))
block = []
for line in readme[first:]:
    if not line.startswith("    "):
        break
    block.append(line[4:])
script = "\n".join(block)
assert "gdbus" in script, script
# Debian's interpreter, which has python3-dbus, as a user's python3.
env = dict(os.environ, PATH="/usr/bin:" + os.environ.get("PATH", ""))
run = subprocess.run(["bash", "-euo", "pipefail", "-c", script], env=env, capture_output=True, text=True,
                     timeout=60)
assert run.returncode == 0, f"exit {run.returncode}\n{run.stdout}\n{run.stderr}"
for shown in ("/org/orvane/Orvane/Document/", "interface org.orvane.Orvane.Factory",
              '<interface name="org.orvane.Orvane.IOrvane">', '<method name="SetChannelSetting">'):
    assert shown in run.stdout, f"{shown!r} not shown:\n{run.stdout}"
print("README shell example ran")
