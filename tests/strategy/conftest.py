import random

import pytest

from support.outcomes import outcome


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
