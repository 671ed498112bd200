"""Zelvane_Optimal_Base_Unit against the transcription, and how it asks the
host and the estimate."""

import random

import pytest

from support.simulator import transcription as plain

SEARCHES = [
    ([0.1, 0.2, 0.5, 1, 2, 5], (200, 20, 100)),
    ([0.1, 0.2, 0.5, 1], (10, 10, 0.3)),    # only 0.1 and 0.2 are estimated
    ((1, 2, 5), (100, 10, 50)),              # a tuple from the host
    ([5, 10], (1, 1, 1)),                    # nothing allowed: the first, 0.0
    ([], (100, 10, 50)),                     # max() of nothing
    ([1, "x"], (100, 10, 50)),               # not comparable
]


@pytest.mark.parametrize("candidates, money", SEARCHES)
def test_searches_match(zelvane, host, same_as_plain, capsys, candidates, money):
    def run(fn):
        host.reset()
        host.answers["get_base_units"] = candidates
        result = fn("casino", "table", "USD", *money, "user")
        return result, host.calls[:], capsys.readouterr().out

    same_as_plain(lambda: run(zelvane.Zelvane_Optimal_Base_Unit),
                  lambda: run(plain.Zelvane_Optimal_Base_Unit))


def test_how_estimates_are_asked_for(zelvane, host, monkeypatch):
    asked = []

    def estimate(*args, **keywords):
        asked.append((args, keywords))
        return {0.1: 40.0, 0.2: 55.5, 0.5: 55.5}[args[0]]

    monkeypatch.setattr(zelvane, "Zelvane_Percentage", estimate)
    candidates = [0.1, 0.2, 0.5, 100]
    host.answers["get_base_units"] = candidates
    chosen = zelvane.Zelvane_Optimal_Base_Unit("c", "t", "EUR", 50, 10, 20, "me")
    assert chosen == (0.2, 55.5) and chosen[0] is candidates[1]
    assert asked == [((b, 50, 10, 20, "me", True), {}) for b in (0.1, 0.2, 0.5)]
    assert host.calls == [("get_base_units", ("c", "t", "EUR"), {})]


def test_host_errors_come_after_the_line(zelvane, host, capsys):
    def failing(*args):
        raise ConnectionError("host down")

    host.answers["get_base_units"] = failing
    state = random.getstate()
    with pytest.raises(ConnectionError):
        zelvane.Zelvane_Optimal_Base_Unit("c", "t", "EUR", 50, 10, 20, "me")
    assert capsys.readouterr().out == "Please wait while calculating the optimal base unit ...\n"
    assert random.getstate() == state
