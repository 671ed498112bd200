"""Zelvane_Simulator against the plain-Python transcription: the same answer
(or exception) and the same generator state, on the native path and on the
interpreter's objects."""

import random
import types
from decimal import Decimal
from fractions import Fraction

import pytest
from hypothesis import example, given, settings, strategies as st

from support.simulator import transcription as plain

# Amounts as the host passes them: whole numbers or floats with up to two
# decimals, plus unrounded floats.
whole = st.integers(-50, 2000)
cents = st.integers(-5000, 200000).map(lambda k: k / 100)
amount = st.one_of(whole, cents, st.floats(-100, 2000, allow_nan=False))
# base units with every kind of stake at rest, odd cent counts included
base_unit = st.one_of(st.sampled_from([0.01, 0.05, 0.1, 0.2, 0.25, 0.5, 1, 2, 5, 10]),
                      st.integers(1, 400).map(lambda k: k / 2000),
                      st.floats(0.0005, 20))
seed = st.integers(0, 2**32 - 1)


def up_to(stakes, base_unit, least=0):
    # Goals and losses of very many stakes make runs that take for ever.
    most = stakes * 20 * base_unit
    return st.one_of(st.integers(least, max(1, int(most))), st.floats(least, most))


@st.composite
def money(draw):
    unit = draw(base_unit)
    return unit, draw(amount), draw(up_to(60, unit)), draw(up_to(1000, unit))


@settings(max_examples=400, deadline=None)
@given(money(), seed)
@example((1, 100, 16, 20), 0)         # a hit on 0 reaches the goal exactly
@example((1, 100, 10, 20), 1)         # the loss floor equals the balance
@example((0.0005, 1.0, 0.5, 0.5), 3)  # a one-cent stake: the 6/4 payout ties
@example((0.0015, 2.675, 1.005, 1.115), 4)
def test_native_runs_match(zelvane, probe, same_as_plain, money, seed):
    assert probe.spins_are_native(zelvane)
    assert probe.in_cents(*money)
    same_as_plain(zelvane.Zelvane_Simulator, plain.Zelvane_Simulator, *money, seed=seed % 5000)


@settings(max_examples=150, deadline=None)
@given(st.one_of(base_unit, st.floats(20, 2.0**24)), st.floats(-2.0**30, 2.0**30),
       st.floats(-2.0**30, 2.0**30), st.floats(-2.0**30, 2.0**30), seed)
def test_native_runs_match_on_wide_settings(zelvane, probe, same_as_plain, base_unit, initial,
                                            goal, max_loss, seed):
    goal = min(goal, 60 * 20 * base_unit, 2.0**30)
    max_loss = min(max_loss, 1000 * 20 * base_unit, 2.0**30)
    assert probe.in_cents(base_unit, initial, goal, max_loss)
    same_as_plain(zelvane.Zelvane_Simulator, plain.Zelvane_Simulator, base_unit, initial, goal,
                  max_loss, seed=seed % 5000)


def test_the_bound_of_the_cent_path(probe):
    assert probe.in_cents(1, 2**30, -2**30, 2.0**30)
    for outside in (2**30 + 1, 2.0**30 * (1 + 2**-52), True, 1e300, float("nan"), Decimal(1)):
        assert not probe.in_cents(1, outside, 10, 10)


# Settings the interpreter's objects decide: other number types, huge and
# non-finite values.
OBJECT_SETTINGS = [
    (Decimal("1"), Decimal("1000"), Decimal("100"), Decimal("500")),
    (Decimal("0.05"), Decimal("20.5"), Decimal("3.3"), Decimal("10")),
    (Fraction(1, 3), Fraction(100), Fraction(17, 2), Fraction(40)),
    (True, 100, 10, 50),
    (1, 2**70, 100, 500),
    (1, 100.0, 2**64, 400),
    (1, 1e300, 100, 1e300),
    (1, float("inf"), 10, 10),
    (1, 100, float("nan"), 10),
    (0.5, 2**31, 20, 2**31),
    (Decimal("1"), 100.0, 10, 10),  # Decimal + float: TypeError
    ("1", 100, 10, 10),             # not a number
    (1, 100, None, 10),
]


@pytest.mark.parametrize("money", OBJECT_SETTINGS)
@pytest.mark.parametrize("seed", [0, 1, 2])
def test_object_settings_match(zelvane, probe, same_as_plain, money, seed):
    same_as_plain(zelvane.Zelvane_Simulator, plain.Zelvane_Simulator, *money, seed=seed)
    # The forced path on objects gives the same for native settings too.
    same_as_plain(lambda *m: probe.simulate_with_objects(zelvane, *m), plain.Zelvane_Simulator,
                  *money, seed=seed)


@pytest.mark.parametrize("money", [(1, 1000, 100, 500), (0.01, 1.1, 0.1, 0.2)])
def test_forced_object_path_matches_native_settings(zelvane, probe, same_as_plain, money):
    for seed in range(20):
        same_as_plain(lambda *m: probe.simulate_with_objects(zelvane, *m),
                      plain.Zelvane_Simulator, *money, seed=seed)


@pytest.mark.parametrize("money, answer", [
    ((1, 100, 0, 50), "yes"),    # goal 0: no spin, already there
    ((1, 100, 10, 5), "no"),     # max_loss below the stake at rest
    ((0, 100, 0, 50), "yes"),    # no loop, so a zero stake is harmless
    ((0, 100, 10, -1), "no"),
])
def test_runs_that_never_spin(zelvane, money, answer):
    state = random.getstate()
    assert zelvane.Zelvane_Simulator(*money) == answer
    assert random.getstate() == state


@pytest.mark.parametrize("base_unit", [0, 0.0, 0.0001, -1, -0.5, Decimal("0.0001"),
                                       Fraction(0), False])
def test_a_stake_at_rest_of_zero_or_less_is_refused(zelvane, base_unit):
    state = random.getstate()
    with pytest.raises(ValueError) as info:
        zelvane.Zelvane_Simulator(base_unit, 100, 10, 50)
    assert str(info.value) == str(plain.resting_stake_error(base_unit))
    assert "must be positive" in str(info.value)
    assert random.getstate() == state


def test_arguments_by_keyword(zelvane):
    random.seed(7)
    by_position = zelvane.Zelvane_Simulator(1, 1000, 100, 500)
    random.seed(7)
    assert zelvane.Zelvane_Simulator(max_loss=500, goal=100, initial_balance=1000,
                                     base_unit=1) == by_position


class Scripted:
    """randint that plays a script and records its calls."""

    def __init__(self, results):
        self.results = list(results)
        self.calls = []

    def randint(self, a, b):
        self.calls.append((a, b))
        return self.results[len(self.calls) - 1]


@pytest.mark.parametrize("script, money, answer", [
    ([0], (1, 100, 16, 500), "yes"),          # +16 reaches the goal exactly
    ([14], (1, 100, 10, 500), "yes"),         # +10
    ([30, 30], (1, 100, 16, 500), "yes"),     # +8 twice
    ([5, 5, 5], (1, 100, 100, 140), "no"),    # -20, -40, -80: next stake 160 too much
    ([5, 0], (1, 100, 12, 500), "yes"),       # -20, then 40 stake on 0: +32
    ([13.0], (1, 100, 10, 500), "yes"),       # a float equal to 13 is covered
    ([True, 14, 14], (1, 100, 10, 500), "yes"),  # True equals 1: not covered
])
def test_a_scripted_randint_is_honoured(zelvane, monkeypatch, script, money, answer):
    scripted = Scripted(script)
    monkeypatch.setattr(zelvane, "random", scripted)
    assert zelvane.Zelvane_Simulator(*money) == answer
    assert scripted.calls == [(0, 36)] * len(script)
    again = Scripted(script)
    assert plain.Zelvane_Simulator(*money, rng=lambda: again) == answer


def replacements():
    """Replacements of `random` or of what its randint goes through, each
    with the object the plain transcription should draw from."""
    yield "namespace", lambda mp, z: mp.setattr(z, "random",
                                                types.SimpleNamespace(randint=random.randint))
    yield "own generator", lambda mp, z: mp.setattr(z, "random", random.Random(99))

    def counting(name):
        original = getattr(random.Random, name)

        def patched(self, *args):
            return original(self, *args)

        return lambda mp, z: mp.setattr(random.Random, name, patched)

    for name in ("randint", "randrange", "_randbelow", "getrandbits"):
        yield f"Random.{name} patched", counting(name)
    bits = random._inst.getrandbits
    yield "instance attribute", lambda mp, z: mp.setattr(random._inst, "getrandbits",
                                                         lambda k: bits(k))  # noqa: PLW0108
    yield "module randint", lambda mp, z: mp.setattr(random, "randint",
                                                     lambda a, b: random.randrange(a, b + 1))


@pytest.mark.parametrize("name, replace", list(replacements()))
def test_replaced_generators_are_honoured(zelvane, probe, monkeypatch, name, replace):
    replace(monkeypatch, zelvane)
    # A namespace holding the very randint is still the interpreter's own.
    assert probe.spins_are_native(zelvane) == (name == "namespace")
    own = getattr(zelvane.random, "getstate", None) is not None and zelvane.random is not random

    def states():
        return random.getstate(), zelvane.random.getstate() if own else None

    for seed in range(5):
        for money in [(1, 1000, 100, 500), (0.05, 20, 3.3, 10)]:
            random.seed(seed)
            if own:
                zelvane.random.seed(seed)
            got = zelvane.Zelvane_Simulator(*money)
            got_states = states()
            random.seed(seed)
            if own:
                zelvane.random.seed(seed)
            want = plain.Zelvane_Simulator(*money, rng=lambda: zelvane.random)
            assert got == want
            assert got_states == states()
