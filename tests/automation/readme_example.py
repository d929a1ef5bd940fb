"""Runs the Python example of the README's Automation section as it stands,
on the private bus that with-private-bus.sh provides."""
import pathlib
import sys

readme = pathlib.Path(sys.argv[1]).read_text(encoding="utf-8").splitlines()
start = next(i for i, line in enumerate(readme) if line.startswith("From Python with Debian's"))
block = []
for line in readme[start + 2:]:
    if not line.startswith("    "):
        break
    block.append(line[4:])
code = "\n".join(block)
assert "CreateDocument" in code and "Release" in code, code
exec(compile(code, "README.md (Automation)", "exec"), {})
print("README example ran")
