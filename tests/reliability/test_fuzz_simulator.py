"""The estimate and the base-unit search with the module attributes they call
replaced by ones that answer with the wrong kinds (the simulator, the
estimate, the host's base units), against the plain-Python transcription
given the same replacements: the same result or the same kind of exception,
and the same printed lines."""

import contextlib
import io
import types

from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

from support.reliability import figures
from support import hostile
from support.simulator import transcription as sim_ref
from support.outcomes import comparable, outcome

answers = st.lists(st.one_of(st.sampled_from(["yes", "no", "yes"]).map(lambda a: ("plain", a)),
                             hostile.leaves()), min_size=1, max_size=4)


def answering(recipes, fail_after):
    """A callable answering with the recipes' values in turn; raises Boom on
    call number `fail_after` when that is given."""
    values = [r[1] if r[0] == "plain" else hostile.build(r) for r in recipes]
    calls = [0]

    def stub(*args):
        calls[0] += 1
        if fail_after is not None and calls[0] == fail_after:
            raise hostile.Boom("replaced attribute")
        return values[(calls[0] - 1) % len(values)]

    return stub


def printed_outcome(fn, *args):
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        result = comparable(outcome(fn, *args))
    return result, out.getvalue()


small_money = st.one_of(st.integers(0, 100), st.floats(0, 100), hostile.leaves())


def settings_for_fuzz():
    return settings(suppress_health_check=[HealthCheck.too_slow], deadline=None)


def test_estimate_with_a_replaced_simulator(zelvane, monkeypatch):
    @settings_for_fuzz()
    @given(recipes=answers, fail_after=st.one_of(st.none(), st.integers(1, 1200)),
           money=st.tuples(*[small_money] * 4), already_checked=st.one_of(
               st.booleans(), st.just(("raise_bool", None))))
    def check(recipes, fail_after, money, already_checked):
        hostile.reset()
        checked = hostile.build(already_checked) if isinstance(already_checked, tuple) \
            else already_checked
        args = [hostile.build(m) if isinstance(m, tuple) else m for m in money]
        monkeypatch.setattr(zelvane, "Zelvane_Simulator", answering(recipes, fail_after))
        got = printed_outcome(zelvane.Zelvane_Percentage, *args, "user", checked)
        stub = answering(recipes, fail_after)
        want = printed_outcome(lambda *a: sim_ref.Zelvane_Percentage(*a, simulator=lambda: stub),
                               *args, "user", checked)
        assert got == want
        figures.fuzz_case("Zelvane_Percentage", got[0][0])

    check()


candidates = st.one_of(
    st.tuples(st.just("list"), st.lists(st.tuples(st.just("float"), st.sampled_from(
        [0.1, 0.2, 0.5, 1.0, 2.0])), max_size=5)),
    hostile.sequences(5))


def test_search_with_replaced_host_and_estimate(zelvane, monkeypatch):
    @settings_for_fuzz()
    @given(units=candidates, recipes=st.lists(st.one_of(
               st.floats(0, 100).map(lambda v: ("float", v)), hostile.leaves()),
               min_size=1, max_size=4),
           fail_after=st.one_of(st.none(), st.integers(1, 6)),
           money=st.tuples(*[small_money] * 3))
    def check(units, recipes, fail_after, money):
        hostile.reset()
        args = [hostile.build(m) if isinstance(m, tuple) else m for m in money]
        results = []
        for module in (zelvane, sim_ref):
            base_units = hostile.build(units)
            host = types.SimpleNamespace(get_base_units=lambda *a, found=base_units: found)
            monkeypatch.setattr(module, "Merovan", host)
            monkeypatch.setattr(module, "Zelvane_Percentage", answering(recipes, fail_after))
            results.append(printed_outcome(module.Zelvane_Optimal_Base_Unit,
                                           "Casino", "Table 1", "EUR", *args, "user"))
        assert results[0] == results[1]
        figures.fuzz_case("Zelvane_Optimal_Base_Unit", results[0][0][0])

    check()
