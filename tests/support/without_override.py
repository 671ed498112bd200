"""`python without_override.py -m module args...` or `... -c code args...`:
runs the module or code as the interpreter would, with root's override of
file permissions dropped first."""

import os
import runpy
import sys

from privileges import drop_override

if sys.platform.startswith("linux"):
    drop_override(for_good=True)
mode, target, *rest = sys.argv[1:]
del sys.modules["privileges"]
if mode == "-m":
    sys.path[0] = os.getcwd()
    sys.argv = [target, *rest]
    runpy.run_module(target, run_name="__main__", alter_sys=True)
elif mode == "-c":
    sys.path[0] = ""
    sys.argv = ["-c", *rest]
    exec(compile(target, "<string>", "exec"), {"__name__": "__main__"})
else:
    sys.exit(f"without_override.py: -m or -c expected, not {mode!r}")
