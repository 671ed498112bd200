"""Every generator screen this machine runs gives randint(0, 36)'s draws and
leaves the interpreter's generator state, at the edges of the generator's
blocks and across hand-backs; and the module, loaded with each screen,
agrees with the transcription."""

import os
import random
import subprocess
import sys

import pytest

from support.paths import FAKE_HOST, INSTALLED, MODULE_PATH, PROBE_MISSING, ROOT
from support.simulator.randint_draws import draws_and_randint

SCREENS = ["scalar", "ssse3", "avx2", "avx512"]


@pytest.fixture(params=SCREENS)
def screen(request, probe):
    if request.param not in probe.screens():
        pytest.skip(f"this processor or build cannot run the {request.param} screen")
    before = probe.screen()
    probe.use_screen(request.param)
    yield request.param
    probe.use_screen(before)


def test_the_best_screen_is_chosen(probe):
    forced = os.environ.get("ZELVANE_SCREEN")
    assert probe.screen() == (forced or probe.screens()[-1])
    assert probe.screens()[0] == "scalar"


# Words of the block already used, then the draws of each part; a part ends
# with the state handed back to the interpreter and taken again.
EDGES = [
    (0, [1, 1, 1]),
    (0, [360, 1, 360]),        # about a block's draws
    (0, [624, 625]),           # more draws than a block has words
    (1, [4096, 3]),
    (300, [360, 360, 360]),    # a block ends within a part
    (623, [1, 624]),           # one word left in the block
    (624, [625, 1]),           # the next draw needs a twist first
    (500, [0, 40, 0, 4096]),
]


@pytest.mark.parametrize("used, parts", EDGES)
@pytest.mark.parametrize("seed", [0, 7, 2**32 - 1])
def test_draws_across_hand_backs(probe, screen, seed, used, parts):
    random.seed(seed)
    for _ in range(used):
        random.getrandbits(32)
    start = random.getstate()
    got = probe.draws_in_parts(random.randint, parts)
    random.setstate(start)
    want = [([random.randint(0, 36) for _ in range(k)], random.getstate()) for k in parts]
    assert got == want


@pytest.mark.parametrize("n", [1, 37, 360, 624, 625, 4096, 20000])
def test_screens_agree_with_randint(probe, screen, n):
    for seed in range(3):
        random.seed(seed)
        random.getrandbits(32 * (seed * 211 % 624))
        got, want = draws_and_randint(probe, n)
        assert got == want


# The simulator's, the estimate's and the search's differential tests, run
# in a process whose module chose the forced screen when it was loaded.
DIFFERENTIAL = ["test_simulator.py", "test_estimate.py", "test_search.py", "test_generator.py",
                "test_screens.py"]


@pytest.mark.skipif("ZELVANE_SCREEN" in os.environ, reason="already a run on a forced screen")
@pytest.mark.parametrize("name", SCREENS)
def test_the_module_on_every_screen(probe, name):
    if name not in probe.screens():
        pytest.skip(f"this processor or build cannot run the {name} screen")
    folder = ROOT / "tests" / "simulator"
    done = subprocess.run(
        [sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider",
         *(str(folder / f) for f in DIFFERENTIAL)],
        cwd=ROOT, env={**os.environ, "ZELVANE_SCREEN": name}, capture_output=True, text=True)
    assert done.returncode == 0, done.stdout[-3000:] + done.stderr[-2000:]


@pytest.mark.parametrize("module", [
    "Zelvane",
    pytest.param("_zelvane_probe", marks=pytest.mark.skipif(INSTALLED, reason=PROBE_MISSING))])
def test_an_unknown_screen_fails_the_import(module):
    done = subprocess.run(
        [sys.executable, "-c", f"import {module}"], capture_output=True, text=True,
        env={**os.environ, "ZELVANE_SCREEN": "mmx",
             "PYTHONPATH": os.pathsep.join([*MODULE_PATH, str(FAKE_HOST)])})
    assert done.returncode == 1
    assert "ImportError: ZELVANE_SCREEN=mmx: not a screen" in done.stderr
