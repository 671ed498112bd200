"""Runs the module tests against the Zelvane modules installed in the
environment of the interpreter that runs this script (a wheel installed
there), from a copy of the tests outside the source tree: no build folder is
on the module path, only the recording stand-ins of the host's modules.

The tests that need the source tree are left out; those of the probe
module skip.
Arguments go to pytest.
"""

import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent
# Tests of the sources, the packaging and the host stand-in's command line
# need the source tree; the probe module's sources are not tests.
LEFT_OUT = ["test_source_format.py", "test_portable_sources.py", "test_packaging.py",
            "test_other_compilers.py", "test_interpreter_internals.py",
            "test_process_wide_state.py", "test_source_layers.py", "test_source_list.py", "host",
            "probe", "__pycache__", ".hypothesis"]
MODULES = ["Zelvane", "Add_strategy_Zelvane"]


def installed_origins():
    """Where this interpreter finds the two modules; none may be in the source tree."""
    origins = {}
    for name in MODULES:
        spec = importlib.util.find_spec(name)
        if spec is None or not spec.origin:
            sys.exit(f"{name} is not installed for {sys.executable}")
        origin = Path(spec.origin).resolve()
        if origin.is_relative_to(SOURCE):
            sys.exit(f"{name} would be imported from the source tree ({origin})")
        origins[name] = origin
    return origins


def main():
    for name, origin in installed_origins().items():
        print(f"testing {name} installed at {origin}")
    with tempfile.TemporaryDirectory(prefix="zelvane-installed-") as work:
        root = Path(work)
        top_level = shutil.ignore_patterns(*LEFT_OUT)
        shutil.copytree(SOURCE / "tests", root / "tests", ignore=top_level)
        shutil.copytree(SOURCE / "host" / "pages", root / "host" / "pages")
        env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "ZELVANE_BUILD_DIR")}
        env["ZELVANE_MODULES"] = "installed"
        done = subprocess.run(
            [sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", "tests", *sys.argv[1:]],
            cwd=root, env=env)
    return done.returncode


if __name__ == "__main__":
    sys.exit(main())
