"""The loop of a live run: its stop test, the first pass's intake and the
graph point recorded before each placement."""

import random

import pytest

from support.live import fakes
from support.live.fakes import first, spin
from support.live.mends import against


def played(bench):
    """How many passes made a choice."""
    return sum(line.startswith("The winning numbers are ") for line in bench.lines())


def label(bench):
    return bench.calls("save_data")[0][1][0][7]


def test_floor_equality_goes_on(bench, live_args):
    # After one loss: balance 99, floor (100 - 3) + r(2.0) = 99.0: one more pass.
    bench.use(fakes.Table([first(), spin(), spin()]))
    bench.run(*live_args(max_loss=3))
    assert played(bench) == 2
    assert label(bench) == "Lost"


@pytest.mark.parametrize("goal, passes, outcome", [(8, 1, "Won"), (8.01, 2, "Table Limit")])
def test_goal_equality_ends(bench, live_args, goal, passes, outcome):
    # A corner hit at level 1: 100 - 1 + 9 = 108.
    bench.use(fakes.Table([first("corner"), spin()]))
    bench.run(*live_args(goal=goal))
    assert played(bench) == passes
    assert label(bench) == outcome


@pytest.mark.parametrize("limit, passes", [(0.17, 1), (0.16, 0)])
def test_table_limit_equality_goes_on(bench, live_args, limit, passes):
    # r(1 / 6) = 0.17 against the corner maximum.
    bench.use(fakes.Table([first(), spin()], limit=limit))
    bench.run(*live_args())
    assert played(bench) == passes
    assert label(bench) == "Table Limit"


@pytest.mark.parametrize("limit, outcome", [(10, "Tied"), (0.1, "Table Limit")])
def test_max_loss_below_the_first_stake_plays_nothing(bench, live_args, limit, outcome):
    bench.use(fakes.Table([first()], limit=limit))
    bench.run(*live_args(max_loss=0.5))
    assert "can_I_bet" not in bench.names()
    assert label(bench) == outcome
    assert [c[1][0] for c in bench.calls("save_balance")] == [[0], [100]]


@pytest.mark.parametrize("second_answer, newest, size", [(True, [8, 31, 4], 1314),
                                                         (False, [31, 4, 17], 1313)])
def test_first_pass_takes_in_the_board_and_random_history(bench, live_args, second_answer,
                                                          newest, size):
    table = bench.use(fakes.Table([fakes.Pass(can=[True, second_answer, True, True],
                                              closed=[True, True], results=[31, 8, 0])]))
    bench.run(*live_args(), seed=11)
    assert table.choices[0] == ("corner", size, newest)
    checks = [e[1][2] for e in bench.calls("result_check")]
    assert checks[:13] == list(range(1, 14))
    assert set(checks[13:]) == {1}
    rng = random.Random(11)
    [rng.randint(0, 36) for _ in range(1300)]
    assert random.getstate() == rng.getstate()  # 1300 draws of the module's generator


def test_history_grows_by_each_number_read(bench, live_args):
    table = bench.use(fakes.Table([first(), spin(5), spin(6), spin(7)]))
    bench.run(*live_args())
    # Levels 1 to 4 choose a corner each, after the numbers read so far.
    assert [c[1:] for c in table.choices] == [
        (1314, [8, 31, 4]), (1315, [0, 8, 31]), (1316, [5, 0, 8]), (1317, [6, 5, 0])]


def test_graph_points_before_each_placement(bench, live_args):
    bench.use(fakes.Table([first(), fakes.gate_closed(), spin(), spin()]))
    bench.run(*live_args(liveStats=True))
    updates = [e[1] for e in bench.calls("update_graph")]
    assert updates == [
        ("Zelvane", [0], [100], 0),                       # set-up
        ("Zelvane", [0, 1], [100, 99], 2.0),              # third pass (second had no gate)
        ("Zelvane", [0, 1, 2], [100, 99, 97.0], 3.0),
        ("Zelvane", [0, 1, 2, 3], [100, 99, 97.0, 94.0], 0),  # end of run
    ]
    names = bench.names()
    assert [names[i + 1] for i, n in enumerate(names) if n == "update_graph"] == ["keep_alive"] * 4


@against("intake_retry")
def test_closed_window_on_the_first_pass_tries_the_intake_again(bench, live_args, impl, mends):
    table = bench.use(fakes.Table([fakes.Pass(can=[False]), first(), spin()]))
    assert bench.run(*live_args(), impl=impl, mends=mends) == ("ok", None)
    passes = bench.passes()
    assert passes[0] == [("can_I_bet", ("Casino_A", "T7"), {}), ("sleep", (1,), {})]
    assert [e[1][2] for e in bench.calls("result_check")][:13] == list(range(1, 14))
    assert table.choices[0][1] == 1314
    assert played(bench) == 2
