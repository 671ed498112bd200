"""The live run against a scripted table whose every answer may be hostile,
with hostile money values and settings: the run returns None or raises an
ordinary interpreter exception, never SystemError, and its arguments keep
their reference counts. Nothing waits: `time.sleep` returns at once."""

import contextlib
import io
import sys

from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

from support.reliability import figures
from support import hostile
from support.reliability import live_table


truths = st.one_of(st.booleans(), st.booleans(), st.booleans(),
                   st.sampled_from(["raise_bool", "none", "zero", "text"]))


def truth_value(kind):
    return {"raise_bool": hostile.RaisingBool, "none": lambda: None, "zero": lambda: 0,
            "text": lambda: "yes"}.get(kind, lambda: kind)() if isinstance(kind, str) else kind


def money(low, high):
    """Plain amounts four times in five, anything hostile otherwise."""
    return st.one_of(st.integers(low, high), st.integers(low, high),
                     st.floats(low, high, allow_nan=False),
                     st.sampled_from([0.01, 0.1, 2.675, 100.005]), hostile.leaves())

answers = {
    "is_light": st.lists(truths, min_size=1, max_size=3),
    "can_I_bet": st.lists(truths, min_size=1, max_size=5),
    "bet_time_closed": st.lists(truths, min_size=1, max_size=3),
    "result_check": st.lists(st.one_of(st.integers(0, 36), st.integers(0, 36), hostile.leaves()),
                             min_size=1, max_size=20),
    "max_bets": st.lists(st.one_of(
        st.just(("list", [("int", 1000)] * 4)),
        st.tuples(st.just("list"), st.lists(st.tuples(st.just("int"), st.integers(0, 10**6)),
                                            max_size=5)),
        hostile.sequences(5)), min_size=1, max_size=2),
    "find_best_combination": st.lists(st.one_of(
        st.dictionaries(st.sampled_from([0.1, 0.5, 1, 2, 5, 25]), st.integers(0, 3), max_size=3),
        st.sampled_from([None, [], "x", {1: -1}, {1: 2.5}, {"a": 1}, {1: 10**20}])),
        min_size=1, max_size=3),
    "optimize_bet_placement": st.lists(st.one_of(
        st.just("Old way"), st.just("Old way"),
        st.tuples(st.lists(st.sampled_from([0.5, 1, 2]), max_size=3),
                  st.lists(st.integers(0, 3), max_size=3)),
        st.sampled_from([None, (), ([1], []), ("ab", "cd"), 5])), min_size=1, max_size=2),
    "format_time": st.lists(st.sampled_from(["0:01", None, 5]), min_size=1, max_size=1),
}


def host_script(drawn):
    script = {}
    for name, values in drawn.items():
        built = []
        for value in values:
            if name in ("is_light", "can_I_bet", "bet_time_closed"):
                built.append(truth_value(value))
            elif (name in ("result_check",) and isinstance(value, tuple)) or name == "max_bets":
                built.append(hostile.build(value))
            else:
                built.append(value)
        script[name] = built
    return script


def money_value(value):
    return hostile.build(value) if isinstance(value, tuple) else value


valid_number = st.tuples(st.integers(1, 3), st.sampled_from([26, 28, 30])).map(list)
numbers = st.one_of(valid_number, valid_number, valid_number, st.just(0),
                    st.tuples(st.integers(-1, 12), st.integers(0, 40)).map(list),
                    hostile.sequences(3))


def test_live_run_against_a_hostile_table(zelvane, tmp_path, monkeypatch):
    live_table.install(monkeypatch, zelvane, live_table.ScriptedHost(), tmp_path)
    form = tmp_path / "Orvane_Roulette" / "form_data.txt"

    @settings(suppress_health_check=[HealthCheck.too_slow, HealthCheck.function_scoped_fixture],
              deadline=None)
    @given(script=st.fixed_dictionaries({}, optional=answers), casino=st.sampled_from(
               ["Casino", "Casino", "Casino", "Stake_us"]),
           base_unit=money(1, 5), initial_balance=money(20, 500), goal=money(1, 100),
           max_loss=money(1, 300), number=numbers,
           live_stats=truths)
    def check(script, casino, base_unit, initial_balance, goal, max_loss, number, live_stats):
        hostile.reset()
        form.parent.mkdir(exist_ok=True)
        form.write_text('{"starting_corners_nb": "3", "ending_splits_nb": 30}')
        zelvane.Merovan = live_table.ScriptedHost(host_script(script), budget=3000)
        zelvane.time = live_table.budgeted_time(budget=3000)
        args = live_table.arguments(
            casino=casino, base_unit=money_value(base_unit),
            initial_balance=money_value(initial_balance), goal=money_value(goal),
            max_loss=money_value(max_loss),
            number=hostile.build(number) if isinstance(number, tuple) else number,
            live_stats=truth_value(live_stats))
        before = [sys.getrefcount(a) for a in args]
        try:
            with contextlib.redirect_stdout(io.StringIO()):
                result = zelvane.Zelvane_Strategy(*args)
            assert result is None
            kind = "returned"
        except Exception as error:  # any ordinary exception is allowed
            assert not isinstance(error, SystemError), f"SystemError: {error}"
            kind = "raised"
            del error
        assert [sys.getrefcount(a) for a in args] == before
        figures.fuzz_case("Zelvane_Strategy", kind)

    check()
