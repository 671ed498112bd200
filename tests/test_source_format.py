"""The C++ sources stay in the project's clang-format style."""

import shutil
import subprocess
import sys
from pathlib import Path

import pytest

from support.sources import CPP_SOURCES as SOURCES


def clang_format():
    local = Path(sys.executable).parent / "clang-format"
    return str(local) if local.exists() else shutil.which("clang-format")


@pytest.mark.skipif(clang_format() is None, reason="clang-format is not installed")
def test_sources_are_formatted():
    done = subprocess.run([clang_format(), "--dry-run", "-Werror", *map(str, SOURCES)],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr[:2000]
