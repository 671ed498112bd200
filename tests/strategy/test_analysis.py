import random

import pytest
from hypothesis import given, settings, strategies as st

from support.strategy import reference as ref

numbers = st.integers(min_value=0, max_value=36)
results_lists = st.lists(numbers, max_size=40)
table_corners = st.lists(st.sampled_from(ref.CORNERS), max_size=6)


@settings(max_examples=400)
@given(results=results_lists, excluded=table_corners, seed=st.integers(0, 2**32))
def test_missed_corner_matches_python(zelvane, compare, results, excluded, seed):
    compare(zelvane.get_missed_corner, ref.get_missed_corner, results, excluded, seed=seed)


@settings(max_examples=300)
@given(results=results_lists, seed=st.integers(0, 2**32))
def test_missed_corner_without_exclusions_matches_python(zelvane, compare, results, seed):
    compare(zelvane.get_missed_corner, ref.get_missed_corner, results, seed=seed)


@settings(max_examples=300)
@given(results=results_lists,
       splits=st.lists(st.one_of(numbers, st.text(max_size=3)), max_size=13),
       seed=st.integers(0, 2**32))
def test_missed_split_matches_python(zelvane, compare, results, splits, seed):
    compare(zelvane.get_missed_split, ref.get_missed_split, results, splits, seed=seed)


# 13 newest results that touch every table corner but the first three.
COOL_START = [9, 13, 14, 19, 20, 25, 26, 31, 32, 0, 0, 0, 0]
# 13 newest results that touch every table corner.
ALL_WARM = [1, 7, 8, 13, 14, 19, 20, 25, 26, 31, 32, 3, 0]
NO_TWELVE = [n for n in range(37) if n != 12]


@pytest.mark.parametrize("results, excluded, expected", [
    (COOL_START + [1, 2, 4, 5], None, [1, 2, 4, 5]),
    (COOL_START + [1, 2, 4, 5], [[2, 3, 5, 6]], [7, 8, 10, 11]),
    # 12 never occurs, so its corner beats every corner whose numbers all occur.
    (ALL_WARM + NO_TWELVE, None, [8, 9, 11, 12]),
])
def test_missed_corner_cases(zelvane, results, excluded, expected):
    assert zelvane.get_missed_corner(results, excluded) == expected
    assert ref.get_missed_corner(results, excluded) == expected


def test_coldness_ties_keep_table_order(zelvane):
    # Every number seen exactly once among the first 37: the score is the
    # position of the corner's oldest number; 1,2,4,5 and 2,3,5,6 both end at 5.
    results = [0, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25] + list(range(1, 25))
    expected = ref.get_missed_corner(results)
    assert zelvane.get_missed_corner(results) == expected


def test_short_history_draws_from_eligible_corners(zelvane):
    random.seed(3)
    seen = {tuple(zelvane.get_missed_corner([5] * 12, [[32, 33, 35, 36]])) for _ in range(300)}
    allowed = {tuple(c) for c in ref.CORNERS
               if 5 not in c and not set(c) & {32, 33, 35, 36}}
    assert seen == allowed


def test_returned_corner_is_a_fresh_list(zelvane):
    results = COOL_START + [1, 2, 4, 5]
    first = zelvane.get_missed_corner(results)
    first.append(99)
    assert zelvane.get_missed_corner(results) == [1, 2, 4, 5]


@pytest.mark.parametrize("call, error", [
    (lambda z: z.get_missed_corner([], None), IndexError),
    (lambda z: z.get_missed_corner(list(range(20)), list(ref.CORNERS)), IndexError),
    (lambda z: z.get_missed_split(list(range(13)), [1, 2, 3]), IndexError),
    (lambda z: z.get_missed_split(list(range(13)), []), IndexError),
    (lambda z: z.get_missed_corner([[1]] * 13), TypeError),
])
def test_fallback_errors(zelvane, call, error):
    with pytest.raises(error):
        call(zelvane)


def test_missed_split_odd_tail_read_only_when_reached(zelvane):
    assert zelvane.get_missed_split([], [1, 2, 3]) == [1, 2]


def test_random_is_looked_up_at_call_time(zelvane, monkeypatch):
    class Scripted:
        def choice(self, options):
            return options[-1]

    monkeypatch.setattr(zelvane, "random", Scripted())
    assert zelvane.get_missed_split(list(range(37)), [1, 2, 3, 4]) == [3, 4]
    monkeypatch.setattr(zelvane, "random", object())
    with pytest.raises(AttributeError):
        zelvane.get_missed_split(list(range(37)), [1, 2])
