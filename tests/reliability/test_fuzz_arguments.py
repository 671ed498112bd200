"""Every exported function fed hostile arguments: wrong types, subclasses of
int, float and list, objects whose __eq__, __hash__, __index__, __len__ or
__iter__ raise or mutate, huge and negative numbers, NaN and infinities.

The only outcomes allowed are the reference's own: the same result and the
same draws from the global generator, or an exception of the same kind. An
exception never comes as SystemError (the mark of a broken native path), and
no argument keeps a reference it did not have before the call.
"""

import random
import sys

import pytest
from hypothesis import HealthCheck, given, settings

from support.reliability import figures
from support import hostile
from support.reliability.entry_points import ENTRY_POINTS
from support.outcomes import comparable, outcome


def run_seeded(fn, args, seed):
    random.seed(seed)
    result = comparable(outcome(fn, *args))
    return result, random.getstate()


FUZZED = [e for e in ENTRY_POINTS if e.fuzz is not None]


@pytest.mark.parametrize("entry", FUZZED, ids=lambda e: e.name)
def test_hostile_arguments(zelvane, entry):
    native = getattr(zelvane, entry.name)

    @settings(suppress_health_check=[HealthCheck.too_slow])
    @given(recipe=entry.fuzz, seed=hostile.st.integers(0, 2**32))
    def check(recipe, seed):
        hostile.reset()
        args = [hostile.build(r) for r in recipe]
        before = [sys.getrefcount(a) for a in args]
        got, got_state = run_seeded(native, args, seed)
        after = [sys.getrefcount(a) for a in args]
        assert after == before, "an argument gained or lost a reference"
        figures.fuzz_case(entry.name, got[0])
        if entry.reference is None:
            assert got[0] == "raised" or entry.result_ok(got[1]), got
            return
        want, want_state = run_seeded(entry.reference, [hostile.build(r) for r in recipe], seed)
        assert got == want
        assert got_state == want_state

    check()
