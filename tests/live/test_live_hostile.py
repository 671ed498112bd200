"""Odd host answers end the run with the interpreter's own error, as the
transcription shows it; and repeated runs leave nothing behind."""

import builtins
import gc
import weakref

import pytest

from support.live import fakes
from support.live.fakes import first, spin


class OwnTypeError:
    def __iter__(self):
        raise TypeError("a pair of its own kind")


@pytest.mark.parametrize("operation, answer", [
    ("find_best_combination", [1, 2]),                 # no items()
    ("find_best_combination", {1: 1.5}),               # a count that is no integer
    ("find_best_combination", {1: "2"}),
    ("find_best_combination", type("Pairs", (dict,), {"items": lambda self: [(1,)]})()),
    ("find_best_combination", type("Pairs", (dict,), {"items": lambda self: [(1, 1, 1)]})()),
    ("find_best_combination", type("Pairs", (dict,), {"items": lambda self: [5]})()),
    # A pair whose own __iter__ raises TypeError: that error, not "non-iterable".
    ("find_best_combination", type("Pairs", (dict,), {"items": lambda self: [OwnTypeError()]})()),
    ("optimize_bet_placement", ([5, 1], [1, 0], [0])),
    ("optimize_bet_placement", ([5],)),
    ("optimize_bet_placement", 7),
    ("optimize_bet_placement", ([5, 1], [1])),         # doubles shorter than bets
    ("optimize_bet_placement", ([5], [1.5])),
    ("max_bets", [1, 2, 3]),
    ("is_light", type("Unsure", (), {"__bool__": lambda self: 1 / 0})()),
    ("result_check", None),                           # never covered: a loss
])
def test_odd_answers_fail_like_the_transcription(bench, live_args, operation, answer):
    outcomes = []
    for impl in ("native", "reference"):
        bench.use(fakes.Table([first()] + [spin()] * 7))
        real = bench.host.answers.get(operation)
        calls = []

        def odd(*args, real=real, calls=calls):
            calls.append(args)
            # Answer oddly once the run reaches the row that uses it.
            if operation == "result_check" and args[2] != 1:
                return real(*args)
            return answer

        bench.host.answers[operation] = odd
        outcomes.append((bench.run(*live_args(number=[1, 30]), impl=impl), repr(bench.events)))
    assert outcomes[0] == outcomes[1]
    assert outcomes[0][0][0] == ("ok" if operation == "result_check" else "raised")


@pytest.mark.parametrize("operation", ["find_best_combination", "optimize_bet_placement"])
def test_a_host_operation_is_looked_up_before_its_arguments(bench, live_args, monkeypatch,
                                                            operation):
    """As the interpreter calls `Merovan.<op>(..., round(amount, 2), ...)`:
    the operation first, so that with none to be found the rounding never
    runs."""
    real_round = builtins.round

    def recorded_round(*args):
        bench.events.append(("round", args))
        return real_round(*args)

    outcomes = []
    for impl in ("native", "reference"):
        bench.use(fakes.Table([first()] + [spin()] * 7))
        with monkeypatch.context() as patch:
            patch.delattr(bench.host, operation)
            patch.setattr(builtins, "round", recorded_round)
            outcomes.append((bench.run(*live_args(number=[1, 30]), impl=impl),
                             repr(bench.events)))
    assert outcomes[0] == outcomes[1]
    assert outcomes[0][0][:2] == ("raised", AttributeError)


class Tracked:
    """Counts its live instances; a reference the run forgets to drop keeps one alive."""

    alive = 0

    def __new__(cls, *args):
        Tracked.alive += 1
        return super().__new__(cls, *args)

    def __del__(self):
        Tracked.alive -= 1


class Text(Tracked, str):
    pass


class Money(Tracked, float):
    pass


class Number(Tracked, int):
    pass


class Positions(Tracked, list):
    pass


class Chips(Tracked, dict):
    pass


@pytest.mark.parametrize("liveStats", [False, True])
def test_run_releases_every_object_it_was_given(bench, live_args, liveStats):
    # Answers only: the table's own watchers would keep the numbers they saw.
    table = fakes.Table([first()] + [spin()] * 9 + [spin(n) for n in range(1, 37)],
                        chips=lambda amount: Chips(fakes.greedy_chips(amount)),
                        plan=lambda total: (Positions([5, 1]), Positions([1, 0])))
    bench.host.answers.clear()
    table.install(bench.host, bench.zelvane, bench.monkeypatch, watch=False)
    check = table.result_check
    corner, split = bench.zelvane.get_missed_corner, bench.zelvane.get_missed_split
    # `check` is deleted below, once nothing calls this.
    bench.host.answers["result_check"] = lambda *a: Number(check(*a))  # noqa: F821
    bench.monkeypatch.setattr(bench.zelvane, "get_missed_corner",
                              lambda *a, **k: Positions(corner(*a, **k)))
    bench.monkeypatch.setattr(bench.zelvane, "get_missed_split",
                              lambda *a: Positions(split(*a)))
    run = live_args(casino=Text("Casino_A"), base_unit=Money(1.0), initial_balance=Money(100.0),
                    goal=Money(1000.0), max_loss=Money(500.0), number=Positions([1, 28]),
                    liveStats=liveStats)
    assert bench.run(*run) == ("ok", None)
    assert Tracked.alive > 0  # the arguments are still ours
    del run
    bench.events.clear()
    bench.host.answers.clear()
    del table, check
    gc.collect()
    assert Tracked.alive == 0


def test_graph_window_is_released_after_the_run(bench, live_args, monkeypatch):
    import Live_Graph

    made = []

    class Graph(Live_Graph.LiveGraph):
        def __init__(self, *args):
            super().__init__(*args)
            made.append(weakref.ref(self))

    monkeypatch.setattr(Live_Graph, "LiveGraph", Graph)
    bench.use(fakes.Table([first(), spin()]))
    bench.run(*live_args(liveStats=True))
    gc.collect()
    assert len(made) == 1 and made[0]() is None


def test_live_stats_that_turns_true_later_fails_cleanly(bench, live_args):
    class Fickle:
        asked = 0

        def __bool__(self):
            Fickle.asked += 1
            return Fickle.asked > 1

    outcomes = []
    for impl in ("native", "reference"):
        Fickle.asked = 0
        bench.use(fakes.Table([first(), spin()]))
        outcomes.append(bench.run(*live_args(liveStats=Fickle()), impl=impl)[:2])
    assert outcomes == [("raised", UnboundLocalError)] * 2
