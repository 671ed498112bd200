"""The rules the host's tools read from the native module (zelvane_host.rules)
against the plain transcription of the live run (tests/support/live/): the
stop tests and the report's label, and the stake units the reconciliation
reads from the level table."""
import math
from decimal import Decimal

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from support.live.rules import first_stop
from support.live.rules import outcome as plain_outcome
from zelvane_host.analysis import differences
from zelvane_host.analysis import rules, stops


def plain_first_stop(balance, initial_balance, goal, max_loss, stake, corner_maximum):
    """The index of the first of the run's loop tests that fails, or None."""
    return first_stop(balance, initial_balance, goal, max_loss, stake, lambda: corner_maximum)


# (balance, initial_balance, goal, max_loss, stake, corner_maximum), at the
# edges where round(x, 2) and the comparisons' sense decide.
MONEY = [
    (100, 100, 50, 50, 6, 10),                 # plays
    (56.0, 100, 50, 50, 6.004, 10),            # at the floor with the stake rounded down
    (56.0, 100, 50, 50, 6.005, 10),            # the stake rounds up: below
    (55.99, 100.0, 50.0, 50.0, 6, 10),
    (150, 100, 50, 50, 6, 10),                 # at the goal
    (149.99, 100, 50, 50, 6, 10),
    (100, 100, 50, 50, 60.03, 10),             # share 10.005 rounds to 10.01: over the limit
    (100, 100, 500, 500, 60.0, 10),            # share exactly at the limit
    (100, 100, 500, 500, 60.06, 10),
    (44, 100, 50, 50, 6, 0.5),                 # below the floor and over the limit
    (100, 100, 0, 0, 6, 10),                   # at the goal from the start, and short of the floor
    (Decimal("56.00"), Decimal("100.00"), Decimal("50.00"), Decimal("50.00"), Decimal("6.00"),
     Decimal("10")),
    (float("nan"), 100, 50, 50, 6, 10),
    (100, 100, 50, 50, 6, float("nan")),
]


@pytest.mark.parametrize("money", MONEY)
def test_stops_and_label_as_the_plain_run(money):
    assert rules.first_stop(*money) == plain_first_stop(*money)
    assert rules.ending(*money) == plain_outcome(*money[:5], lambda: money[5])
    balance, initial, goal, max_loss, stake, corner_max = money
    figures = stops.Figures(bankroll=initial, goal=goal, max_loss=max_loss, balance=balance,
                            stake=stake, corner_max=corner_max)
    stop = stops.first_stop(figures)
    expected = plain_first_stop(*money)
    assert (stop and stop.name) == (None if expected is None else rules.STOPS[expected])


@pytest.mark.parametrize("coverage", [26, 28, 30])
@pytest.mark.parametrize("level", [7, 8, 9, 10, 14])
def test_stake_units_and_booked_shares_as_the_plain_run(level, coverage):
    # The plain run lays two units per corner on six corners and one per
    # split, a split more each level from 7 up to the coverage's; unmended,
    # it books shares by level alone.
    splits = min(level - 6, (coverage - 24) // 2)
    assert differences.stake_units(level, coverage) == 12 + splits
    booked = 13 if level == 7 else 14 if level == 8 else 15
    assert differences.booked_payout(Decimal("26"), 1, [], level, coverage)[1] == booked



def plain_least_reaching(threshold):
    """The least k with k / 100 >= threshold, by counting from an estimate."""
    k = math.floor(threshold * 100)
    while k / 100 >= threshold:
        k -= 1
    while k / 100 < threshold:
        k += 1
    return k


@settings(max_examples=300)
@given(st.one_of(st.floats(-1e12, 1e12), st.integers(-10**12, 10**12),
                 st.integers(-10**9, 10**9).map(lambda k: k / 100),
                 st.integers(-10**9, 10**9).map(lambda k: math.nextafter(k / 100, math.inf))))
def test_least_reaching_as_the_plain_count(threshold):
    assert rules.least_reaching(threshold) == plain_least_reaching(threshold)


@pytest.mark.parametrize("threshold, error", [
    (float("nan"), ValueError), (float("inf"), ValueError), (2.0**40, ValueError),
    (Decimal("1.5"), TypeError), ("1.5", TypeError),
])
def test_least_reaching_refuses_what_is_no_amount(threshold, error):
    with pytest.raises(error):
        rules.least_reaching(threshold)
