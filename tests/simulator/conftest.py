import random

import pytest

from support.paths import INSTALLED, PROBE_MISSING
from support.outcomes import outcome


@pytest.fixture(scope="session")
def same_as_plain():
    """Runs native and plain from the same generator state; both outcomes and
    the states left behind must agree."""

    def check(native, plain, *args, seed=0):
        random.seed(seed)
        random.getrandbits(32 * (seed % 700))  # start anywhere within a block
        start = random.getstate()
        got = outcome(native, *args)
        got_state = random.getstate()
        random.setstate(start)
        want = outcome(plain, *args)
        assert got == want
        assert got_state == random.getstate()
        return got

    return check


@pytest.fixture(scope="session")
def probe():
    if INSTALLED:
        pytest.skip(PROBE_MISSING)
    import _zelvane_probe

    return _zelvane_probe
