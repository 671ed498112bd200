"""A sweep's percentiles of the result held against the exact distribution."""
import pytest

from zelvane_host.analysis.live_figures import Choice
from zelvane_host.analysis.live_odds import exact_live_odds
from zelvane_host.analysis.spread_check import spread_against_exact

# Two layouts of the defaults' money, and a third setting of other money.
ONE = Choice(1, 200, 50, 100, 1, 30, 400)
TWO = Choice(1, 200, 50, 100, 3, 26, 400)
SMALL = Choice(0.5, 100, 20, 50, 2, 28, 400)
ENDING_OF = {"goal": "Won", "loss_floor": "Lost", "table_limit": "Table Limit", "tied": "Tied"}


def runs_as_drawn(choice, n):
    """n runs whose results stand at the exact distribution's n evenly spaced
    quantiles: a sample as close to the exact one as n runs can be, each
    with its ending label."""
    exact = exact_live_odds(*choice.model_args(), distribution=True)
    pairs = sorted((balance - choice.bankroll, ENDING_OF[ending], chance)
                   for ending, pairs in exact.distribution.items() for balance, chance in pairs)
    played, total, at = [], 0.0, 0
    for i in range(n):
        share = (i + 0.5) / n
        while total + pairs[at][2] < share:
            total += pairs[at][2]
            at += 1
        played.append((choice, pairs[at][1], pairs[at][0]))
    return played


def held(played):
    return spread_against_exact([(c, r) for c, _, r in played])


def test_runs_drawn_from_the_exact_distribution_hold_it_per_money_setting():
    spreads = held(runs_as_drawn(ONE, 600) + runs_as_drawn(TWO, 300)
                   + runs_as_drawn(SMALL, 200))
    assert [(s.bankroll, s.runs) for s in spreads] == [(100, 200), (200, 900)]
    for s in spreads:
        assert [p.percentile for p in s.percentiles] == [5, 50, 95]
        assert all(p.consistent and abs(p.z) < 1 for p in s.percentiles), s.percentiles
        assert sum(c for pairs in s.exact.values() for _, c in pairs) == pytest.approx(1)


def test_layouts_of_one_money_setting_weigh_by_their_runs():
    one = exact_live_odds(*ONE.model_args(), distribution=True).distribution["goal"]
    two = exact_live_odds(*TWO.model_args(), distribution=True).distribution["goal"]
    (spread,) = held(runs_as_drawn(ONE, 300) + runs_as_drawn(TWO, 100))
    weighed = dict(spread.exact["goal"])
    for balance, chance in one[:3]:
        other = dict(two).get(balance, 0.0)
        assert weighed[balance - 200] == pytest.approx(0.75 * chance + 0.25 * other)


def test_a_table_that_books_a_quarter_of_losses_as_wins_is_caught():
    played = runs_as_drawn(ONE, 1000)
    won = [r for _, label, r in played if label == "Won"]
    lost = [i for i, (_, label, _) in enumerate(played) if label == "Lost"]
    # Every fourth loss paid as a win, its result one of the wins' in turn:
    # what a wrong payout would look like.
    cheated = lost[::4]
    for k, i in enumerate(cheated):
        played[i] = (ONE, "Won", won[k * len(won) // len(cheated)])
    (spread,) = held(played)
    fifth, median, _ = spread.percentiles
    # Too few runs end low, so the runs' percentiles sit above the exact ones.
    assert fifth.z > 2 and median.z > 4 and not median.consistent


def test_runs_beyond_the_solver_are_left_out_and_counted():
    huge = Choice(0.01, 10**9, 10**9, 10**9, 1, 30, 4 * 10**6)
    spreads = held(runs_as_drawn(ONE, 100) + [(huge, "Won", 5.0)] * 3)
    assert [(s.runs, s.not_exact) for s in spreads] == [(100, 0), (0, 3)]
    assert spreads[1].percentiles == ()
