import random

import pytest


def outcome(fn, *args, **kwargs):
    """What a call produced: ("ok", value) or ("raised", type, message)."""
    try:
        return ("ok", fn(*args, **kwargs))
    except Exception as error:  # noqa: BLE001 - the outcome is what we compare
        return ("raised", type(error), str(error))


def same_run(native, python, *args, seed=0, **kwargs):
    """Runs both with the generator seeded alike; returns both outcomes and states."""
    random.seed(seed)
    got = outcome(native, *args, **kwargs)
    got_state = random.getstate()
    random.seed(seed)
    want = outcome(python, *args, **kwargs)
    want_state = random.getstate()
    return (got, got_state), (want, want_state)


@pytest.fixture(scope="session")
def compare():
    def check(native, python, *args, seed=0, **kwargs):
        got, want = same_run(native, python, *args, seed=seed, **kwargs)
        assert got == want
        return got[0]

    return check
