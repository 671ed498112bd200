import importlib.util
import subprocess
import sys
import textwrap

import pytest

from support.paths import FAKE_HOST, MODULE_PATH

BINDINGS = ["Merovan", "time", "random", "Live_Graph", "os", "tk", "json", "messagebox",
            "datetime"]
FUNCTIONS = ["get_missed_corner", "get_missed_split", "remove_double_street",
             "get_corner_splits", "read_data_from_file", "process_data", "Zelvane_Strategy",
             "Zelvane_Simulator", "Zelvane_Percentage", "Zelvane_Optimal_Base_Unit"]


def run_python(code, with_host=True):
    path = MODULE_PATH + ([str(FAKE_HOST)] if with_host else [])
    prelude = f"import sys; sys.path[:0] = {path!r}\n"
    return subprocess.run([sys.executable, "-c", prelude + textwrap.dedent(code)],
                          capture_output=True, text=True, timeout=60)


def test_attribute_table_holds_bindings_then_functions(zelvane):
    own = [name for name in vars(zelvane) if not name.startswith("__")]
    assert own == BINDINGS + FUNCTIONS


def test_bindings_are_the_interpreter_modules(zelvane):
    import datetime
    import json
    import os
    import random
    import time
    import tkinter
    import tkinter.messagebox
    import Live_Graph
    import Merovan

    expected = [Merovan, time, random, Live_Graph, os, tkinter, json, tkinter.messagebox,
                datetime.datetime]
    assert [getattr(zelvane, name) for name in BINDINGS] == expected


def test_no_documentation_strings(zelvane):
    assert zelvane.__doc__ is None
    assert all(getattr(zelvane, name).__doc__ is None for name in FUNCTIONS)


def test_second_import_and_exec_are_no_ops(zelvane):
    import Zelvane

    assert Zelvane is zelvane and sys.modules["Zelvane"] is zelvane
    zelvane.__spec__.loader.exec_module(zelvane)
    assert [n for n in vars(zelvane) if not n.startswith("__")] == BINDINGS + FUNCTIONS


def test_executing_another_module_object_is_refused(zelvane):
    other = importlib.util.module_from_spec(zelvane.__spec__)
    with pytest.raises(RuntimeError) as info:
        zelvane.__spec__.loader.exec_module(other)
    assert str(info.value) == ("Module 'Zelvane' has already been imported. "
                               "Re-initialisation is not supported.")


def test_missing_host_module_fails_the_load_and_leaves_nothing():
    done = run_python(f"""
        import traceback
        try:
            import Zelvane
        except ModuleNotFoundError as error:
            print(repr(error))
            print("init Zelvane" in "".join(traceback.format_exception(error)))
        print("Zelvane" in sys.modules)
        sys.path.append({str(FAKE_HOST)!r})
        import Zelvane
        print(callable(Zelvane.get_missed_corner))
    """, with_host=False)
    assert done.stdout.splitlines() == [
        "ModuleNotFoundError(\"No module named 'Merovan'\")", "True", "False", "True"]


def test_a_second_interpreter_is_refused(tmp_path):
    report = tmp_path / "error.txt"
    done = run_python(f"""
        import Zelvane
        import _xxsubinterpreters as interpreters
        code = ("import sys; sys.path[:0] = {[*MODULE_PATH, str(FAKE_HOST)]!r}\\n"
                "try:\\n"
                "    import Zelvane\\n"
                "except ImportError as error:\\n"
                "    open({str(report)!r}, 'w').write(str(error))\\n")
        interpreters.run_string(interpreters.create(isolated=False), code)
    """)
    assert done.returncode == 0, done.stderr
    assert report.read_text() == ("Interpreter change detected - this module can only be "
                                  "loaded into one interpreter per process.")
