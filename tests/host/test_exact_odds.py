"""The exact chain of a simulator run against the simulator itself: its
chance within 4 standard errors of a seeded 200,000-run count, its figures
equal to the plain-Python oracle's, its refusals the simulator's."""
import random
from decimal import Decimal

import pytest

from support.host import simulator_chain
from zelvane_host.analysis import exact_odds
from zelvane_host.analysis.exact_odds import simulator_odds

RUNS = 200_000

# (base_unit, initial_balance, goal, max_loss)
SETTINGS = [
    pytest.param((1, 200, 50, 100), id="int money"),
    pytest.param((0.5, 150.75, 30.25, 80.5), id="float money"),
    pytest.param((2.5, 333.33, 66.67, 250.1), id="float cents that round"),
    pytest.param((0.2, 100, 20, 60), id="float unit, int money"),
    pytest.param((0.01, 10, 2, 5), id="tiny unit"),
    pytest.param((0.0015, 10, 1, 5), id="odd-cent stake: half-cent payouts"),
    pytest.param((1, 100, 0, 50), id="goal 0: every run says yes"),
    pytest.param((1, 100, 50, 5), id="max loss under the stake: every run says no"),
]


@pytest.mark.parametrize("money", SETTINGS)
def test_chance_matches_a_count_of_runs(zelvane, money):
    random.seed(20240613)
    reached = sum(zelvane.Zelvane_Simulator(*money) == "yes" for _ in range(RUNS))
    exact = simulator_odds(*money).goal
    if reached in (0, RUNS):
        assert exact == reached / RUNS
    else:
        error = (exact * (1 - exact) / RUNS) ** 0.5
        assert abs(reached / RUNS - exact) <= 4 * error


@pytest.mark.parametrize("money", SETTINGS + [
    pytest.param((1, 1000, 100, 500), id="larger chain"),
    pytest.param((0.03, 7.77, 1.11, 3.33), id="odd cents everywhere"),
    pytest.param((0.05, 10, 3, 10), id="max loss equal to the bankroll"),
])
def test_figures_equal_the_plain_chain(money):
    exact, plain = simulator_odds(*money), simulator_chain.odds(*money)
    assert exact.states == plain.states
    assert exact.goal == pytest.approx(plain.goal, abs=1e-9)
    assert exact.spins == pytest.approx(plain.spins, rel=1e-9)
    assert exact.final_balance == pytest.approx(plain.final_balance, rel=1e-9)


def test_long_streaks_left_to_the_iterations_give_the_same_figures(monkeypatch):
    # A factor budget that holds only the short streaks' rounds.
    monkeypatch.setattr(exact_odds, "FACTOR_BUDGET", 25 * 2_000)
    money = (0.1, 400, 40, 200)
    exact, plain = simulator_odds(*money), simulator_chain.odds(*money)
    assert exact.states == plain.states
    assert exact.goal == pytest.approx(plain.goal, abs=1e-9)
    assert exact.spins == pytest.approx(plain.spins, rel=1e-8)


def test_resting_stake_of_zero_is_refused_as_the_simulator_does(zelvane):
    money = (0.0001, 100, 10, 50)
    with pytest.raises(ValueError) as native:
        zelvane.Zelvane_Simulator(*money)
    with pytest.raises(ValueError) as exact:
        simulator_odds(*money)
    assert str(exact.value) == str(native.value)
    # A run that does not play never meets its stake.
    assert simulator_odds(0.0001, 100, 0, 50).goal == 1.0


@pytest.mark.parametrize("money, error", [
    ((Decimal("1"), 100, 10, 50), TypeError),
    ((1, True, 10, 50), TypeError),
    ((1, 100, float("nan"), 50), ValueError),
    ((1, 2**31, 10, 50), ValueError),
])
def test_amounts_other_than_plain_numbers_are_refused(money, error):
    with pytest.raises(error):
        simulator_odds(*money)


def test_a_chain_too_large_to_solve_is_refused_before_it_is_built():
    with pytest.raises(exact_odds.ChainTooLarge, match="more than 2,000,000 balances at rest"):
        simulator_odds(0.01, 10**6, 10**5, 5 * 10**5)
