"""The positions chosen at each level and the chips laid for them."""

import json

import pytest

from support.live import fakes
from support.live.fakes import first, spin, unsettled
from support.live.mends import against

C, T = "Casino_A", "T7"
PLACING = {"find_best_combination", "click_at_base_unit", "click_on_square", "click_on_cheval",
           "click_at_repeat", "click_at_double", "optimize_bet_placement"}


def placement(events):
    """A pass's placement: the chip operations, their pauses and announcements."""
    return [e for e in events
            if e[0] in PLACING or (e[0] == "sleep" and e[1][0] < 1)
            or (e[0] == "print" and e[1].startswith("after for loop"))]


def covered(bench):
    """The covered numbers printed at each pass."""
    return [json.loads(l.removeprefix("The winning numbers are ")) for l in bench.lines()
            if l.startswith("The winning numbers are ")]


def corner_lists(bench):
    return [json.loads(l.removeprefix("the corners list is ")) for l in bench.lines()
            if l.startswith("the corners list is ")]


def fixed_corners(bench, *corners):
    answers = iter(corners)
    bench.monkeypatch.setattr(bench.zelvane, "get_missed_corner",
                              lambda results, exclude_corners=None: next(answers))


def test_first_pass_at_one_corner(bench, live_args):
    bench.use(fakes.Table([first()]))
    fixed_corners(bench, [8, 9, 11, 12])
    bench.run(*live_args(number=[1, 30]))
    assert bench.lines()[:3] == ["the corners list is [8]",
                                 "The winning numbers are [8, 9, 11, 12]", "-" * 40]


def test_level_2_stake_clicks_each_chip_on_each_corner(bench, live_args):
    bench.use(fakes.Table([first()], chips=lambda amount: {5: 2, 1: 1}))
    fixed_corners(bench, [8, 9, 11, 12], [19, 20, 22, 23])
    bench.run(*live_args(number=[2, 30]))
    note = ("print", "after for loop, the corners list is [8, 19]")
    pause = ("sleep", (0.05,), {})
    square = lambda n: ("click_on_square", (C, T, n), {})
    chip = lambda v: ("click_at_base_unit", (C, T, "USD", v, 100, 100, "v3"), {})
    assert placement(bench.passes()[0]) == [
        ("find_best_combination", (C, T, "USD", 1.0, "v3"), {}),
        chip(5), note, square(8), pause, square(8), pause, note, square(19), pause, square(19),
        pause,
        chip(1), note, square(8), pause, note, square(19), pause,
    ]


def test_level_5_after_a_loss_adds_the_fifth_corner_only(bench, live_args):
    table = bench.use(fakes.Table([first()] + [spin()] * 4))
    bench.run(*live_args(number=[1, 30]))
    fifth = table.chosen_corner[0]
    assert placement(bench.passes()[4]) == [
        ("click_at_repeat", (C, T, 100, "v3"), {}), ("sleep", (0.1,), {}),
        ("find_best_combination", (C, T, "USD", 1.0, "v3"), {}),
        ("click_at_base_unit", (C, T, "USD", 1, 90.0, 100, "v3"), {}),
        ("click_on_square", (C, T, fifth), {}), ("sleep", (0.05,), {}),
    ]


@pytest.mark.parametrize("coverage, level", [(26, 8), (30, 12), (28, 10)])
def test_levels_with_nothing_new_only_repeat(bench, live_args, coverage, level):
    bench.use(fakes.Table([first()] + [spin()] * (level - 1)))
    bench.run(*live_args(number=[1, coverage]))
    assert placement(bench.passes()[level - 1]) == [
        ("click_at_repeat", (C, T, 100, "v3"), {}), ("sleep", (0.2,), {})]


@pytest.mark.parametrize("coverage, level, divisor", [(28, 8, 14), (30, 9, 15)])
def test_new_split_after_a_loss_gets_its_unit(bench, live_args, coverage, level, divisor):
    table = bench.use(fakes.Table([first()] + [spin()] * (level - 1)))
    bench.run(*live_args(number=[1, coverage]))
    events = placement(bench.passes()[level - 1])
    stake = float(bench.lines()[-2].removeprefix("The next bet amount is "))
    assert events[:3] == [("click_at_repeat", (C, T, 100, "v3"), {}), ("sleep", (0.2,), {}),
                          ("find_best_combination", (C, T, "USD", round(stake / divisor, 2),
                                                     "v3"), {})]
    assert [e[1][2:] for e in events if e[0] == "click_on_cheval"] == [tuple(table.chosen_split)]


def test_level_7_full_layout_with_the_host_plan(bench, live_args):
    table = bench.use(fakes.Table([first()] + [spin()] * 6, plan=lambda total: ([5, 1], [1, 0])))
    bench.run(*live_args(number=[1, 30]))
    corners = corner_lists(bench)[6]
    split = table.chosen_split
    chip = lambda v: ("click_at_base_unit", (C, T, "USD", v, 79.0, 100, "v3"), {})
    squares = [e for n in corners for e in (("click_on_square", (C, T, n), {}),
                                            ("sleep", (0.05,), {}))]
    plan = ("optimize_bet_placement", (C, T, "USD", 6, 12.0, "v3"), {})
    assert placement(bench.passes()[6]) == [
        plan, plan, chip(5), *squares, ("sleep", (0.2,), {}),
        ("click_at_double", (C, T, 100, "v3"), {}), chip(1), *squares,
        ("find_best_combination", (C, T, "USD", 1.0, "v3"), {}), chip(1),
        ("click_on_cheval", (C, T, *split), {}), ("sleep", (0.05,), {}),
    ]


def test_level_7_full_layout_the_old_way(bench, live_args):
    table = bench.use(fakes.Table([first()] + [spin()] * 6, plan=lambda total: "Old way"))
    bench.run(*live_args(number=[1, 30]))
    events = placement(bench.passes()[6])
    assert [e[0] for e in events[:3]] == ["optimize_bet_placement", "find_best_combination",
                                          "click_at_base_unit"]
    assert events[1][1][3] == 2.0  # two units of 1.0 on each corner
    assert [e[1][2] for e in events if e[0] == "click_on_square"] == [
        n for n in corner_lists(bench)[6] for _ in range(2)]
    assert events[-2] == ("click_on_cheval", (C, T, *table.chosen_split), {})


@pytest.mark.parametrize("coverage, level, stakes, splits", [
    (30, 5, [1], 0),
    (30, 7, [2, 1], 1),
    (26, 8, [2, 1], 1),
    (28, 8, [2, 1, 1], 2),
    (28, 9, [2, 1, 1], 2),
    (30, 9, [2, 1, 1, 1], 3),
    (30, 11, [2, 1, 1, 1], 3),
])
def test_after_a_won_spin_one_unit_more_per_position(bench, live_args, coverage, level, stakes,
                                                     splits):
    # Losses up to `level`, a hit there that does not regain the balance, then
    # the won row at the same level.
    passes = [first()] + [spin()] * (level - 2) + [spin("corner"), spin()]
    bench.use(fakes.Table(passes))
    bench.run(*live_args(number=[1, coverage], initial_balance=1000))
    assert covered(bench)[-1] == covered(bench)[-2]
    events = placement(bench.passes()[level])
    assert events[:2] == [("click_at_repeat", (C, T, 1000, "v3"), {}), ("sleep", (0.2,), {})]
    assert [e[1][3] for e in events if e[0] == "find_best_combination"] == stakes
    chevals = [e[1][2:] for e in events if e[0] == "click_on_cheval"]
    numbers = covered(bench)[-1][-2 * splits:] if splits else []
    assert chevals == [tuple(numbers[i:i + 2]) for i in range(0, len(numbers), 2)]


@pytest.mark.parametrize("coverage, counts", [(26, [26, 26, 26, 26]), (28, [26, 28, 28, 28]),
                                              (30, [26, 28, 30, 30])])
def test_numbers_covered_from_level_7(bench, live_args, coverage, counts):
    bench.use(fakes.Table([first()] + [spin()] * 9))
    bench.run(*live_args(number=[1, coverage]))
    numbers = covered(bench)
    assert [len(n) for n in numbers] == [4, 8, 12, 16, 20, 24] + counts
    assert all(len(set(n)) == len(n) for n in numbers)
    streets = [{(x - 1) // 6 for x in n[:24]} for n in numbers[6:]]
    assert all(s == set(range(6)) for s in streets)
    # Each split completes a chosen corner's double street.
    for n in numbers[6:]:
        for a, b in zip(n[24::2], n[25::2]):
            assert (a - 1) // 6 == (b - 1) // 6


def test_two_starting_corners_lie_in_different_double_streets(bench, live_args):
    bench.use(fakes.Table(fakes.random_passes(9, 60)))
    bench.run(*live_args(number=[2, 30]))
    for numbers in covered(bench):
        streets = [(x - 1) // 6 for x in numbers[:24:4]]
        assert len(set(streets)) == len(streets)


@against("choose_once")
def test_unsettled_passes_at_level_9_keep_the_splits(bench, live_args, impl, mends):
    table = bench.use(fakes.Table([first()] + [spin()] * 7 + [unsettled()] * 4 + [spin()]))
    outcome = bench.run(*live_args(number=[1, 30]), impl=impl, mends=mends)
    assert outcome == ("ok", None)
    assert [c[0] for c in table.choices].count("split") == 3
    assert len({json.dumps(n) for n in covered(bench)[8:]}) == 1


@against("choose_once")
def test_unsettled_pass_at_level_5_keeps_the_corners(bench, live_args, impl, mends):
    table = bench.use(fakes.Table([first()] + [spin()] * 3 + [fakes.gate_closed(), spin()]))
    bench.run(*live_args(number=[1, 30]), impl=impl, mends=mends)
    assert len(table.choices) == 5
    squares = [[e[1][2] for e in placement(p) if e[0] == "click_on_square"]
               for p in bench.passes()[4:6]]
    assert squares == [[], [table.chosen_corner[0]]]
