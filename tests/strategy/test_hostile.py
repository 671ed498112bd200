"""Hostile arguments: the interpreter's exception or the right result, never a crash."""

import pytest

from support.strategy import reference as ref
from support.hostile import VICTIMS, MutatingEq, RaisingEq, RaisingHash, RaisingLen


def hostile_cases():
    cold = [9, 13, 14, 19, 20, 25, 26, 31, 32, 0, 0, 0, 0]
    warm = [1, 7, 8, 13, 14, 19, 20, 25, 26, 31, 32, 3, 0]
    yield "missed_corner eq", "get_missed_corner", lambda: ([RaisingEq(40)] + warm, None)
    yield "missed_corner hash", "get_missed_corner", lambda: ([RaisingHash()] * 13, None)
    yield "missed_corner bad exclusions", "get_missed_corner", lambda: (cold, [5])
    yield "missed_corner unhashable exclusion", "get_missed_corner", lambda: (cold, [[[1]]])
    yield "missed_corner len", "get_missed_corner", lambda: (RaisingLen(cold), None)
    yield "missed_corner huge", "get_missed_corner", lambda: ([10**100] * 13 + warm, None)
    yield "missed_corner tuple", "get_missed_corner", lambda: (tuple(warm * 2), ((1, 2, 4, 5),))
    yield "missed_corner strings", "get_missed_corner", lambda: ("abcdefghijklmn", None)
    yield "missed_split eq", "get_missed_split", lambda: (warm, [RaisingEq(1), 2])
    yield "missed_split hash", "get_missed_split", lambda: (warm, [RaisingHash(), 2])
    yield "missed_split unhashable", "get_missed_split", lambda: (warm, [[1], 2])
    yield "missed_split dict", "get_missed_split", lambda: (warm, {0: 40, 1: 41})
    yield "corner_splits eq", "get_corner_splits", lambda: ([RaisingEq(1)] * 24,)
    yield "corner_splits mixed", "get_corner_splits", lambda: ([1, "a"] * 12,)
    yield "corner_splits no len", "get_corner_splits", lambda: (iter(range(24)),)
    yield "double_street hash", "remove_double_street", lambda: ([RaisingHash()], [1, 2, 4, 5])
    yield "double_street corner", "remove_double_street", lambda: ([1], 5)
    yield "double_street floats", "remove_double_street", lambda: ([1.0, 7.5, 2], [1, 2, 4, 5])


@pytest.mark.parametrize("name, args_of", [(n, a) for _, n, a in hostile_cases()],
                         ids=[case for case, _, _ in hostile_cases()])
def test_hostile_arguments_match_python(zelvane, compare, name, args_of):
    compare(getattr(zelvane, name), getattr(ref, name), *args_of())


def test_list_emptied_during_comparison(zelvane):
    # The oldest element empties the list when index() compares against it.
    emptying = MutatingEq(99)
    results = [1, 7, 8, 13, 14, 19, 20, 25, 26, 31, 32, 3, 0] + [emptying]
    VICTIMS.append(results)
    emptying.victim = len(VICTIMS) - 1
    try:
        corner = zelvane.get_missed_corner(results)
    finally:
        VICTIMS.clear()
    assert corner in ref.CORNERS


@pytest.mark.parametrize("fake_random", [object(), type("R", (), {"choice": 5})()])
def test_replaced_random_without_choice(zelvane, monkeypatch, fake_random):
    monkeypatch.setattr(zelvane, "random", fake_random)
    with pytest.raises((AttributeError, TypeError)):
        zelvane.get_missed_corner([0] * 5)


def test_choice_returning_a_strange_index(zelvane, monkeypatch):
    class Odd:
        @staticmethod
        def choice(options):
            return "0"

    monkeypatch.setattr(zelvane, "random", Odd)
    with pytest.raises(TypeError):
        zelvane.get_missed_split(list(range(37)), [1, 2])


def test_a_split_emptied_while_its_numbers_are_hashed():
    """Hashing a number empties the pair being tested (found as any code
    could find it); in its own process, since reading past the pair crashed."""
    from support.isolated import run_isolated

    got = run_isolated("""
    import gc, json
    import Zelvane
    from support.strategy import reference

    class Emptying(int):
        def __hash__(self):
            for o in gc.get_objects():
                if type(o) is list and len(o) == 2 and o[0] is self:
                    o.clear()
            return int.__hash__(self)

    splits = [Emptying(20), 21, 25, 26]
    results = list(range(36, 0, -1))
    print(json.dumps([Zelvane.get_missed_split(results, splits),
                      reference.get_missed_split(results, splits)]))
    """)
    assert got[0] == got[1]
