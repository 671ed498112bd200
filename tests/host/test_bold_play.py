"""Bold play's exact figures against closed forms, a direct solve in
fractions and a Monte Carlo of the game itself."""
import math
import random
from fractions import Fraction

import pytest

from zelvane_host.analysis.bold_play import BeyondBudget, P_WIN, bold_play

P, Q = P_WIN, 1 - P_WIN


def test_defaults_match_their_closed_form():
    # Bankroll 200, goal 50, max loss 100: stake 50; a loss leaves 50 above
    # the floor, staked whole, whose win comes back to the start.
    reference = bold_play(200, 50, 100, 1800)
    assert reference.goal == pytest.approx(P / (1 - P * Q), rel=1e-14)
    assert reference.goal == pytest.approx(0.6485, abs=5e-5)
    assert reference.mean_spins == pytest.approx((1 + Q) / (1 - P * Q), rel=1e-14)
    assert reference.mean_result == pytest.approx(50 * reference.goal
                                                  - 100 * (1 - reference.goal), rel=1e-14)
    assert reference.first_stake == 50


@pytest.mark.parametrize("goal, max_loss, even_max", [
    (50, 100, 1800), (67.89, 100.01, 1800), (0.07, 0.05, 1800), (300, 500, 40), (5, 995, 1),
])
def test_fair_wheel_chance_is_the_share_of_the_span(goal, max_loss, even_max):
    # On a fair game the balance is a martingale: the chance of the target
    # is the start's share of the span, whatever the stakes.
    reference = bold_play(1000, goal, max_loss, even_max, p=0.5)
    assert reference.goal == pytest.approx(max_loss / (goal + max_loss), rel=1e-9)
    assert reference.mean_result == pytest.approx(0, abs=1e-7 * (goal + max_loss))


def fraction_solve(goal, max_loss, even_max):
    """The chain in whole units, by Gauss-Jordan elimination in fractions."""
    span, start = goal + max_loss, max_loss
    p, q = Fraction(18, 37), Fraction(19, 37)
    states = list(range(1, span))
    n = len(states)
    rows = []
    for a in states:
        stake = min(span - a, a, even_max)
        row = [Fraction(0)] * n + [Fraction(0), Fraction(1)]  # chance, spins
        row[a - 1] += 1
        for after, chance in ((a + stake, p), (a - stake, q)):
            if after >= span:
                row[n] += chance
            elif after > 0:
                row[after - 1] -= chance
        rows.append(row)
    for col in range(n):
        pivot = next(r for r in range(col, n) if rows[r][col])
        rows[col], rows[pivot] = rows[pivot], rows[col]
        lead = rows[col][col]
        rows[col] = [x / lead for x in rows[col]]
        for r in range(n):
            if r != col and rows[r][col]:
                factor = rows[r][col]
                rows[r] = [x - factor * y for x, y in zip(rows[r], rows[col])]
    return rows[start - 1][n], rows[start - 1][n + 1]


@pytest.mark.parametrize("goal, max_loss, even_max", [
    (5, 10, 100),   # no limit in reach
    (7, 6, 100),    # an orbit that wanders before it ends
    (20, 20, 3),    # the limit binds: timid steps in the middle
    (9, 14, 4),
])
def test_equal_to_a_direct_solve_in_fractions(goal, max_loss, even_max):
    chance, spins = fraction_solve(goal, max_loss, even_max)
    reference = bold_play(100, goal, max_loss, even_max)
    assert reference.goal == pytest.approx(float(chance), rel=1e-12)
    assert reference.mean_spins == pytest.approx(float(spins), rel=1e-12)


def sampled(bankroll, goal, max_loss, even_max, runs, seed):
    """Bold play on a simulated wheel: red is 18 of its 37 pockets."""
    wheel = random.Random(seed)
    floor, target = round(bankroll - max_loss, 2), round(bankroll + goal, 2)
    wins, spins = 0, []
    for _ in range(runs):
        balance, n = bankroll, 0
        while floor < balance < target:
            stake = round(min(target - balance, balance - floor, even_max), 2)
            red = wheel.randrange(37) < 18
            balance = round(balance + stake if red else balance - stake, 2)
            n += 1
        wins += balance >= target
        spins.append(n)
    return wins / runs, spins


@pytest.mark.parametrize("settings", [(200, 50, 100, 1800), (500, 123.45, 87.5, 20)])
def test_agrees_with_a_monte_carlo(settings):
    runs = 40_000
    share, spins = sampled(*settings, runs=runs, seed=2027)
    reference = bold_play(*settings)
    assert abs(share - reference.goal) < 4 * math.sqrt(reference.goal * (1 - reference.goal)
                                                       / runs)
    mean = sum(spins) / runs
    sd = math.sqrt(sum((s - mean) ** 2 for s in spins) / (runs - 1))
    assert abs(mean - reference.mean_spins) < 4 * sd / math.sqrt(runs)


def test_beyond_the_budget_is_refused():
    # A table limit of 0.01 on a span of 20,000 cents: a walk of 19,999 states.
    with pytest.raises(BeyondBudget, match="more than 1,000 states"):
        bold_play(200, 100, 100, 0.01, budget=1_000)
    assert bold_play(200, 100, 100, 0.01).states == 19_999


@pytest.mark.parametrize("command", ["odds", "advise"])
def test_odds_commands_show_it_labelled_beside_the_strategy(tmp_path, command):
    from support.host.cli_runs import run_cli
    done = run_cli(command, "--bankroll", 200, "--goal", 50, "--max-loss", 100, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    text = " ".join(done.stdout.split())
    assert ("Reference for comparison, not the strategy: bold play on red" in text)
    assert "exact, 64.85 % to win 50.00; it loses 2.73 a run on average, over 2.0 spins." in text
    # The strategy's own figures come first.
    assert text.index("Reference for comparison") > text.index("Method:")


def test_reference_says_when_it_is_beyond_the_budget():
    from zelvane_host.analysis.bold_play import reference
    from zelvane_host.render.reference import reference_words
    words = " ".join(reference_words(reference(10**9, 10**9, 10**9, 0.1)).split())
    assert "not worked out here, as bold play's chain has more than" in words
