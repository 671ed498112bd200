import random

import pytest

from paths import INSTALLED, PROBE_MISSING


def outcome(fn, *args):
    """What a call produced: ("ok", value) or ("raised", type, message)."""
    try:
        return ("ok", fn(*args))
    except Exception as error:  # noqa: BLE001 - the outcome is what we compare
        return ("raised", type(error), str(error))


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
