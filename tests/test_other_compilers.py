"""Every source compiles, warnings as errors, for Windows x64 (mingw-w64, the
Windows facts of tools/windows/pyconfig.h) and with clang's conversion
warnings: a quick form of CI's Windows pass and clang build, so that a
change that breaks either shows in the suite at once."""

import os
import shutil
import subprocess
import sys

import pytest

from support.paths import ROOT

COMPILERS = {"windows": "x86_64-w64-mingw32-g++-win32", "clang": "clang++"}
# The sanitizer run's preloaded runtime has no business in the compilers.
SANITIZER_VARIABLES = ("LD_PRELOAD", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")


@pytest.mark.parametrize("target", sorted(COMPILERS))
def test_sources_compile(target):
    if shutil.which("cmake") is None or shutil.which(COMPILERS[target]) is None:
        pytest.skip(f"{COMPILERS[target]} is missing: scripts/check-windows-compile.sh and "
                    "scripts/check-clang.sh install it")
    env = {k: v for k, v in os.environ.items() if k not in SANITIZER_VARIABLES}
    done = subprocess.run([sys.executable, str(ROOT / "scripts" / "compile-only.py"), target],
                          capture_output=True, text=True, env=env, timeout=600)
    assert done.returncode == 0, done.stderr[-4000:]
