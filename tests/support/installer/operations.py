"""Helpers shared by the installer tests: the operation names, printed
output, and importing the installer in a new process."""

import contextlib
import io
import os
import shutil
import subprocess
import sys
import textwrap
from pathlib import Path

from support.paths import ROOT, module_file as find_module

PAGES = ROOT / "host" / "pages"
INSERTIONS = ["add_code_after_line", "add_code_after_two_lines", "add_code_after_three_lines"]
REMOVALS = ["delete_blocks_from_html_file", "delete_blocks_from_js_file"]


def printed(fn, *args, **kwargs):
    """Calls fn and returns what it printed, as a list of lines."""
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        fn(*args, **kwargs)
    return out.getvalue().splitlines()


def module_file():
    return find_module("Add_strategy_Zelvane")


def import_installer(folder, *, beside=True, meipass=None, prelude="", epilogue=""):
    """Imports the installer in a new process, as the host does at each start.

    With `beside`, the module is copied into `folder` and imported from there,
    so that it finds the page next to itself; otherwise it is imported from
    the build and `sys._MEIPASS` is set to `meipass` when given."""
    if beside:
        shutil.copy2(module_file(), folder)
        where = folder
    else:
        where = module_file().parent
    code = f"import sys\nsys.path.insert(0, {str(where)!r})\n"
    if meipass is not None:
        code += f"sys._MEIPASS = {str(meipass)!r}\n"
    code += textwrap.dedent(prelude) + "import Add_strategy_Zelvane\n" + textwrap.dedent(epilogue)
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          cwd=Path(folder).parent, env=env, timeout=60)
