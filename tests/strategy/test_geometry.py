import pytest
from hypothesis import given, strategies as st

from support.strategy import reference as ref

SIX = [1, 2, 4, 5, 8, 9, 11, 12, 13, 14, 16, 17, 20, 21, 23, 24, 25, 26, 28, 29, 32, 33, 35, 36]


def test_six_corners_give_their_double_street_splits(zelvane):
    assert zelvane.get_corner_splits(SIX) == [3, 6, 7, 10, 15, 18, 19, 22, 27, 30, 31, 34]


def test_group_order_and_unknown_corner(zelvane):
    numbers = [5, 4, 2, 1, 4, 5, 7, 8] + SIX[8:]
    assert zelvane.get_corner_splits(numbers) == (
        [3, 6, "Unknown corner: (4, 5, 7, 8)", 15, 18, 19, 22, 27, 30, 31, 34])


@pytest.mark.parametrize("length", [0, 23, 25])
def test_wrong_length_is_refused(zelvane, length):
    with pytest.raises(ValueError) as info:
        zelvane.get_corner_splits([1] * length)
    assert str(info.value) == "Input must be 6 corners \u00d7 4 numbers = 24 numbers"


@given(st.lists(st.sampled_from(ref.CORNERS), min_size=6, max_size=6).map(
    lambda cs: [n for c in cs for n in c]))
def test_corner_splits_match_python(zelvane, compare, numbers):
    compare(zelvane.get_corner_splits, ref.get_corner_splits, numbers)


@given(st.lists(st.integers(0, 40), min_size=24, max_size=24))
def test_arbitrary_groups_match_python(zelvane, compare, numbers):
    compare(zelvane.get_corner_splits, ref.get_corner_splits, tuple(numbers))


@pytest.mark.parametrize("args, kwargs, expected", [
    (([3, 9, 3, 0, 14], [2, 3, 5, 6]), {}, [9, 0, 14]),
    (([3, 9, 3, 0, 14], [4, 5, 7, 8]), {}, [3, 9, 3, 0, 14]),
    ((), {"results": [3, 9, 0]}, [3, 9, 0]),
    (([3, 9, 13, 36], (8, 9, 11, 12), {35, 36}), {}, [3, 13]),
    (([1, 7, 40], []), {}, [7, 40]),  # an empty corner lies inside the first street
])
def test_remove_double_street(zelvane, args, kwargs, expected):
    assert zelvane.remove_double_street(*args, **kwargs) == expected


def test_remove_double_street_returns_a_copy(zelvane):
    results = [1, 2, 3]
    copy = zelvane.remove_double_street(results)
    assert copy == results and copy is not results


@given(st.lists(st.integers(-2, 38)),
       st.lists(st.lists(st.integers(0, 37), max_size=5), max_size=4))
def test_remove_double_street_matches_python(zelvane, compare, results, corners):
    compare(zelvane.remove_double_street, ref.remove_double_street, results, *corners)
