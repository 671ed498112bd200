"""Argument rules of the strategy module's functions, with the exact wording."""

import pytest

# name: (parameters, how many are required)
SIGNATURES = {
    "get_missed_corner": (["results", "exclude_corners"], 1),
    "get_missed_split": (["results", "splits"], 2),
    "Zelvane_Strategy": (["casino", "table", "currency", "base_unit", "initial_balance", "goal",
                          "max_loss", "number", "to_addr", "version", "liveStats"], 11),
    "Zelvane_Simulator": (["base_unit", "initial_balance", "goal", "max_loss"], 4),
    "Zelvane_Percentage": (["base_unit", "initial_balance", "goal", "max_loss", "username",
                            "already_checked"], 6),
    "Zelvane_Optimal_Base_Unit": (["casino", "table", "currency", "initial_balance", "goal",
                                   "max_loss", "username"], 7),
}


def count_message(name, params, required, given):
    exact = required == len(params)
    too_few = given < required
    word = "exactly" if exact else ("at least" if too_few else "at most")
    expected = required if too_few else len(params)
    plural = "" if expected == 1 else "s"
    return f"{name}() takes {word} {expected} positional argument{plural} ({given} given)"


def refusals():
    for name, (params, required) in SIGNATURES.items():
        n = len(params)
        yield name, (), {}, count_message(name, params, required, 0)
        yield name, (0,) * (n + 1), {}, count_message(name, params, required, n + 1)
        yield name, (0,) * n, {"bogus": 1}, f"{name}() got an unexpected keyword argument 'bogus'"
        yield (name, (0,) * n, {params[0]: 1},
               f"{name}() got multiple values for keyword argument '{params[0]}'")
        # The first missing required parameter decides the count that is reported,
        # before any check of the other keywords.
        if required >= 2:
            kwargs = dict.fromkeys(params[2:], 0)
            kwargs["bogus"] = 1
            yield name, (0,), kwargs, count_message(name, params, required, 1)


@pytest.mark.parametrize("name, args, kwargs, message", list(refusals()))
def test_refused_calls(zelvane, name, args, kwargs, message):
    with pytest.raises(TypeError) as info:
        getattr(zelvane, name)(*args, **kwargs)
    assert str(info.value) == message


@pytest.mark.parametrize("args, kwargs, message", [
    ((), {}, "remove_double_street() takes at least 1 positional argument (0 given)"),
    (([1], [2]), {"results": [1]},
     "remove_double_street() got multiple values for keyword argument 'results'"),
    (([1],), {"corners": [2]},
     "remove_double_street() got an unexpected keyword argument 'corners'"),
])
def test_remove_double_street_refusals(zelvane, args, kwargs, message):
    with pytest.raises(TypeError) as info:
        zelvane.remove_double_street(*args, **kwargs)
    assert str(info.value) == message


@pytest.mark.parametrize("name", ["get_corner_splits", "read_data_from_file", "process_data"])
def test_one_argument_functions_take_one_positional(zelvane, name):
    fn = getattr(zelvane, name)
    with pytest.raises(TypeError, match=r"takes exactly one argument \(0 given\)"):
        fn()
    with pytest.raises(TypeError, match=r"takes exactly one argument \(2 given\)"):
        fn(1, 2)
    with pytest.raises(TypeError, match="takes no keyword arguments"):
        fn(x=1)


def test_keywords_and_defaults(zelvane):
    results = list(range(37))
    assert zelvane.get_missed_corner(results) == zelvane.get_missed_corner(
        exclude_corners=None, results=results)
    assert zelvane.get_missed_split(splits=[40, 41], results=results) == [40, 41]

