from decimal import Decimal

import pytest
from hypothesis import given, strategies as st

from zelvane_host.table import chips
from zelvane_host.services.clock import VirtualClock
from zelvane_host.table.table import Table, TableSettings


def fewest_chips(limit_cents):
    """Exhaustive fewest-chip counts for every amount up to the limit."""
    values = [int(c * 100) for c in chips.CHIPS]
    best = [0] + [None] * limit_cents
    for amount in range(1, limit_cents + 1):
        best[amount] = 1 + min(best[amount - v] for v in values if v <= amount)
    return best


def test_chip_set_is_canonical():
    # A coin system that greedy serves badly fails below the sum of its two
    # largest coins, so checking every amount up to there proves it.
    limit = int((chips.CHIPS[0] + chips.CHIPS[1]) * 100)
    best = fewest_chips(limit)
    for cents in range(1, limit + 1):
        amount = Decimal(cents) / 100
        assert sum(n for _, n in chips.combination(amount)) == best[cents], amount


@given(st.integers(min_value=1, max_value=10_000_000))
def test_combination_adds_up_exactly(cents):
    amount = cents / 100  # the float the strategy passes
    combination = chips.find_best_combination(amount)
    assert sum(Decimal(repr(v)) * n for v, n in combination.items()) == Decimal(cents) / 100
    assert list(combination) == sorted(combination, reverse=True)
    assert all(isinstance(n, int) and n > 0 for n in combination.values())


@pytest.mark.parametrize("amount, expected", [
    (2.67, {2: 1, 0.5: 1, 0.1: 1, 0.05: 1, 0.01: 2}),
    (0.1 + 0.2, {0.1: 3}),  # 0.30000000000000004 is thirty cents
    (30, {25: 1, 5: 1}),
    (1, {1: 1}),
])
def test_combination_cases(amount, expected):
    assert chips.find_best_combination(amount) == expected


def lay_plan(count, total):
    """Lays an optimised plan the way the live run does, on a real table."""
    table = Table(TableSettings(balance=Decimal(100000), straight_max=Decimal(100000)),
                  VirtualClock(0))
    plan = chips.optimize_bet_placement(count, total)
    if plan == "Old way":
        return plan, None
    bets, doubles = plan
    corners = [1, 7, 13, 19, 25, 31][:count]
    for chip, times in zip(bets, doubles):
        if chip:
            table.select_chip(chip)
            for corner in corners:
                table.click_corner(corner)
        for _ in range(times):
            table.double()
    return plan, set(table.ledger.layout.values())


@pytest.mark.parametrize("total, plan", [
    (132, ([10, 2], [1, 0])),  # 22: 10 doubled, then 2 (two clicks, not three)
    (240, ([10], [2])),        # 40: 10 doubled twice
    (66, "Old way"),           # 11 is 10 + 1 already
    (6, "Old way"),            # one chip each already
    (5, "Old way"),            # not an even share in cents
])
def test_plan_cases(total, plan):
    got, laid = lay_plan(6, total)
    assert got == plan
    if got != "Old way":
        assert laid == {Decimal(repr(total)) / 6}


@given(st.integers(min_value=1, max_value=200_000))
def test_plan_lays_the_share_on_every_position(share_cents):
    total = share_cents * 6 / 100
    plan, laid = lay_plan(6, round(total, 2))
    if plan != "Old way":
        assert laid == {Decimal(share_cents) / 100}
        plain = sum(n for _, n in chips.combination(Decimal(share_cents) / 100))
        assert sum(1 for c in plan[0] if c) < plain


def test_unknown_chip_is_refused():
    with pytest.raises(ValueError, match=r"no 0\.03 chip"):
        chips.chip_value(0.03)
