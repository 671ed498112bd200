"""Odd host answers end the run with the interpreter's own error, as the
transcription shows it; and repeated runs leave nothing behind."""

import gc
import sys
import weakref

import pytest

import live_fakes as fakes
from live_fakes import first, spin


@pytest.mark.parametrize("operation, answer", [
    ("find_best_combination", [1, 2]),                 # no items()
    ("find_best_combination", {1: 1.5}),               # a count that is no integer
    ("find_best_combination", {1: "2"}),
    ("find_best_combination", type("Pairs", (dict,), {"items": lambda self: [(1,)]})()),
    ("find_best_combination", type("Pairs", (dict,), {"items": lambda self: [(1, 1, 1)]})()),
    ("find_best_combination", type("Pairs", (dict,), {"items": lambda self: [5]})()),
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
        table = bench.use(fakes.Table([first()] + [spin()] * 7))
        real = bench.host.answers.get(operation)
        calls = []

        def odd(*args, real=real, calls=calls):
            calls.append(args)
            # Answer oddly once the run reaches the row that uses it.
            if operation == "result_check" and args[2] != 1:
                return real(*args)
            return answer

        bench.host.answers[operation] = odd
        outcomes.append((bench.run(*live_args(number=[1, 30])), repr(bench.events)))
    assert outcomes[0] == outcomes[1]
    assert outcomes[0][0][0] == ("ok" if operation == "result_check" else "raised")


def test_repeated_runs_do_not_grow_memory(bench, live_args):
    def once():
        # Answers only: watching the choices would keep every table alive.
        bench.host.answers.clear()
        table = fakes.Table([first()] + [spin()] * 9 + [spin(n) for n in range(1, 37)])
        table.install(bench.host, bench.zelvane, bench.monkeypatch, watch=False)
        assert bench.run(*live_args(number=[1, 30], liveStats=True)) == ("ok", None)

    for _ in range(3):
        once()
    gc.collect()
    before = sys.getallocatedblocks()
    for _ in range(200):
        once()
    gc.collect()
    assert sys.getallocatedblocks() - before < 100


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
