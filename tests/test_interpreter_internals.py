"""The interpreter's private API is used through one header only, and that
header refuses to build for another minor version of the interpreter."""

import re
import shutil
import subprocess
import sysconfig
from pathlib import Path

import pytest

from support.sources import CPP_SOURCES as SOURCES

ROOT = Path(__file__).resolve().parent.parent
HEADER = ROOT / "common" / "interpreter_internals.hpp"
# A private name of the interpreter (_PyType_Lookup, _Py_IsFinalizing, ...),
# or a copy of one of its object layouts.
PRIVATE = re.compile(r"\b_Py[A-Z_]\w*|PyObject_HEAD\s+int\s+index")


def test_private_api_only_through_the_header():
    uses = [f"{p.relative_to(ROOT)}:{n}: {line.strip()}"
            for p in SOURCES if p != HEADER
            for n, line in enumerate(p.read_text().splitlines(), 1) if PRIVATE.search(line)]
    assert uses == []


def compile_header(include):
    source = '#include "common/interpreter_internals.hpp"\nint main() {}\n'
    return subprocess.run(["g++", "-std=c++20", "-fsyntax-only", "-I", str(include),
                           "-I", str(ROOT), "-x", "c++", "-"],
                          input=source, capture_output=True, text=True)


@pytest.mark.skipif(shutil.which("g++") is None, reason="g++ is not installed")
@pytest.mark.parametrize("minor, builds", [(12, True), (13, False), (11, False)])
def test_header_refuses_another_minor_version(tmp_path, minor, builds):
    headers = tmp_path / "python"
    shutil.copytree(sysconfig.get_paths()["include"], headers)
    patchlevel = headers / "patchlevel.h"
    text, count = re.subn(r"#define PY_MINOR_VERSION\s+\d+", f"#define PY_MINOR_VERSION {minor}",
                          patchlevel.read_text())
    assert count == 1
    patchlevel.write_text(text)
    done = compile_header(headers)
    assert (done.returncode == 0) == builds, done.stderr
    if not builds:
        assert "checked against CPython 3.12 only" in done.stderr
