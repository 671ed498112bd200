"""Settlement: the stake, the payout, the progression of level and stake, and
the three lines each read spin prints."""

import pytest

from support.live import fakes
from support.live.fakes import first, spin, unsettled, unread
from support.live.mends import against


def settled(bench):
    """(balance, next stake, next level) as printed after each read spin."""
    lines = [l.split(" is ", 1)[1] for l in bench.lines()
             if l.startswith(("Balance after", "The next bet", "The next level"))]
    return [tuple(lines[i:i + 3]) for i in range(0, len(lines), 3)]


def run(bench, live_args, passes, **changes):
    bench.use(fakes.Table(passes))
    figures = dict(base_unit=1, initial_balance=100, number=[1, 30])
    figures.update(changes)
    return bench.run(*live_args(**figures))


def test_worked_example_to_the_cent(bench, live_args):
    run(bench, live_args, [first(), spin(), spin("corner")] + [spin()] * 6 + [spin("corner")])
    assert settled(bench) == [
        ("99", "2.0", "2"), ("97.0", "3.0", "3"), ("103.0", "1", "1"),   # loss, loss, hit
        ("102.0", "2.0", "2"), ("100.0", "3.0", "3"), ("97.0", "4.0", "4"),
        ("93.0", "5.0", "5"), ("88.0", "6.0", "6"), ("82.0", "13.0", "7"),  # six losses
        ("87.0", "26.0", "7"),                                              # corner hit at 7
    ]


@pytest.mark.parametrize("coverage, stakes", [(30, ["14.0", "15.0", "15.0"]),
                                              (28, ["14.0", "14.0", "14.0"]),
                                              (26, ["13.0", "13.0", "13.0"])])
def test_stakes_at_levels_8_to_10_by_coverage(bench, live_args, coverage, stakes):
    run(bench, live_args, [first()] + [spin()] * 8, number=[1, coverage])
    assert [s[1:] for s in settled(bench)[5:]] == [
        ("13.0", "7"), (stakes[0], "8"), (stakes[1], "9"), (stakes[2], "10")]


@pytest.mark.parametrize("base_unit, stake_at_7", [(1, "13.0"), (2, "26.0"), (0.5, "6.5")])
def test_level_7_makes_corner_shares_even(bench, live_args, base_unit, stake_at_7):
    # Six corners of 1 base unit each (odd) get 6 more; the split takes r(bet / 12).
    run(bench, live_args, [first()] + [spin()] * 6, base_unit=base_unit)
    assert settled(bench)[5][1:] == (stake_at_7, "7")


def test_won_spin_below_the_best_balance_grows_the_stake(bench, live_args):
    # Level 4 after three losses (94.0, stake 4.0): 94.0 - 4.0 + 9 x 1.0 = 99.0 < 100.
    run(bench, live_args, [first(), spin(), spin(), spin("corner")])
    assert settled(bench)[3] == ("99.0", "8.0", "4")


def test_hit_that_exactly_regains_the_best_balance_resets(bench, live_args):
    # Two corners of 1: losses at levels 2 and 3 (stakes 2 and 3.0), then a hit
    # at level 4: 100 - 2 - 3.0 - 4.0 + 9 x 1.0 = 100.0, the best balance exactly.
    run(bench, live_args, [first(), spin(), spin("corner")], number=[2, 30])
    assert settled(bench)[2] == ("100.0", "2", "2")


def test_unsettled_pass_deducts_and_prints_nothing(bench, live_args):
    run(bench, live_args, [first(), unsettled(), spin()])
    assert settled(bench) == [("99", "2.0", "2"), ("95.0", "3.0", "3")]
    assert bench.calls("save_balance")[0][1][0] == [0, 1, 1, 2]


def test_unread_pass_deducts_and_prints_unchanged_stake(bench, live_args):
    run(bench, live_args, [first(), unread(), spin()])
    assert settled(bench) == [("99", "2.0", "2"), ("97.0", "2.0", "2"), ("95.0", "3.0", "3")]


@against("closed_gate_books_nothing")
def test_closed_gate_books_nothing(bench, live_args, impl, mends):
    table = bench.use(fakes.Table([first(), fakes.gate_closed(0), spin(), spin()]))
    bench.run(*live_args(number=[1, 30]), impl=impl, mends=mends)
    assert settled(bench) == [("99", "2.0", "2"), ("99", "2.0", "2"), ("97.0", "3.0", "3"),
                              ("94.0", "4.0", "4")]
    assert bench.calls("save_balance")[0][1][0] == [0, 1, 2, 3]
    passes = bench.passes()
    assert [e[0] for e in passes[1] if e[0] != "print"] == [
        "can_I_bet", "sleep", "bet_time_closed", "can_I_bet", "result_check"]
    # The number read at the closed gate went into the history.
    assert table.choices[-1][1:] == (1314 + 3, [0, 0, 0])


def hit_at(level, coverage, where):
    """Losses from level 1 up to `level`, then a hit there."""
    return [first()] + [spin()] * (level - 2) + [spin(where)]


@pytest.mark.parametrize("level, coverage, where, balance", [
    # 100 - (1 + 2 + 3 + 4 + 5 + 6 + 13) = 66.0 at level 8, stake 13.0 on 13 units.
    (8, 26, "corner", "71.0"),   # 66.0 - 13.0 + 9 x r(26.0 / 13)
    (9, 26, "split", "58.0"),    # 53.0 - 13.0 + 18 x r(13.0 / 13)
    # Coverage 28: 66.0 at level 8 with 14.0, 52.0 at level 9 with 14.0 on 14 units.
    (9, 28, "split", "56.0"),    # 52.0 - 14.0 + 18 x r(14.0 / 14)
    (10, 28, "corner", "42.0"),  # 38.0 - 14.0 + 9 x r(28.0 / 14)
])
@against("pay_unit_laid")
def test_hits_from_level_7_are_paid_on_the_unit_laid(bench, live_args, level, coverage, where,
                                                      balance, impl, mends):
    bench.use(fakes.Table(hit_at(level, coverage, where)))
    bench.run(*live_args(number=[1, coverage]), impl=impl, mends=mends)
    assert settled(bench)[-1][0] == balance
    assert settled(bench)[-1][2] == str(level)


def test_hit_at_level_9_with_coverage_30_divides_by_15(bench, live_args):
    # 100 - (1+2+3+4+5+6+13+14) = 52.0 at level 9 with 15.0: 37.0 + 18 x r(15.0 / 15).
    bench.use(fakes.Table(hit_at(9, 30, "split")))
    bench.run(*live_args(number=[1, 30]))
    assert settled(bench)[-1] == ("55.0", "30.0", "9")
