"""Where the suite finds the modules under test and the fake host.

By default the modules are those built in the source tree: build/, or the
folder that ZELVANE_BUILD_DIR names, goes first on the module path. With
ZELVANE_MODULES=installed the suite tests the modules wherever the running
interpreter has them installed (a wheel in its environment) and puts no
build folder on the path; the probe module, which is built for the tests
only and never installed, is then missing, and the tests that need it skip.
"""

import importlib.machinery
import os
from pathlib import Path

TESTS = Path(__file__).resolve().parent.parent
ROOT = TESTS.parent
INSTALLED = os.environ.get("ZELVANE_MODULES") == "installed"
BUILD = None if INSTALLED else Path(os.environ.get("ZELVANE_BUILD_DIR", ROOT / "build")).resolve()
FAKE_HOST = TESTS / "fake_host"
# The folders to put before the interpreter's own path, for this process and
# for the ones the tests start.
MODULE_PATH = [] if INSTALLED else [str(BUILD)]
PROBE_MISSING = "the probe module is built with the tests only, never installed"


def module_file(name):
    """The file the module `name` is imported from."""
    spec = importlib.machinery.PathFinder.find_spec(name, MODULE_PATH or None)
    assert spec is not None and spec.origin, (
        f"module {name} not found on {MODULE_PATH or 'sys.path'}")
    return Path(spec.origin)
