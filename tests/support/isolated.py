"""Runs a piece of code in a new interpreter, for tests whose fault can end
the process (a crash, a hang) or that need a process no earlier call has
touched."""

import json
import subprocess
import sys
import textwrap

from support.paths import FAKE_HOST, MODULE_PATH, ROOT

# Where the shared package `support` lives, with the plain transcriptions
# that the cases compare with.
MODELS = [ROOT / "tests"]


def run_child(code, timeout=120):
    """The finished process that ran the code; fails the test, saying so,
    when it did not end within `timeout` seconds."""
    path = [*MODULE_PATH, str(FAKE_HOST), *map(str, MODELS)]
    prelude = f"import sys; sys.path[:0] = {path!r}\n"
    try:
        return subprocess.run([sys.executable, "-c", prelude + textwrap.dedent(code)],
                              capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired as hung:
        raise AssertionError(f"no end after {timeout} s\n{hung.stdout}\n{hung.stderr}") from None


def run_isolated(code, timeout=120):
    """What the code printed last, read as JSON; fails the test with the
    process's own output when it did not end normally."""
    done = run_child(code, timeout)
    assert done.returncode == 0, f"exit status {done.returncode}\n{done.stdout}\n{done.stderr}"
    return json.loads(done.stdout.splitlines()[-1])
