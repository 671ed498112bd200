"""Zelvane_Percentage against the transcription: the same percentage, the
same generator state, the same printed line; the simulator is looked up by
name for every run."""

import random

import pytest

from support.simulator import transcription as plain

ESTIMATES = [(1, 1000, 100, 500), (0.5, 200.0, 50.0, 100.0), (0.01, 1.1, 0.1, 0.2),
             (0.0015, 1.005, 0.2, 0.35), (2, 500, 30, 400), (1, 100, 0, 50), (1, 100, 10, 5)]


@pytest.mark.parametrize("money", ESTIMATES)
@pytest.mark.parametrize("seed", [0, 1])
def test_estimates_match(zelvane, same_as_plain, money, seed):
    same_as_plain(zelvane.Zelvane_Percentage, plain.Zelvane_Percentage, *money, "user", True,
                  seed=seed)


def test_edge_estimates(zelvane):
    assert zelvane.Zelvane_Percentage(1, 100, 0, 50, "u", True) == 100.0
    assert zelvane.Zelvane_Percentage(1, 100, 10, 19.99, "u", True) == 0.0


@pytest.mark.parametrize("already_checked, printed", [
    (False, 1), (0, 1), ("", 1), ([], 1), (True, 0), (1, 0), ("yes", 0)])
def test_progress_line(zelvane, capsys, already_checked, printed):
    zelvane.Zelvane_Percentage(1, 100, 0, 50, "u", already_checked)
    wait = "Please wait while calculating the probability ...\n"
    assert capsys.readouterr().out == wait * printed


def test_the_line_comes_before_any_run(zelvane, monkeypatch, capsys):
    seen = []

    def simulator(*money):
        seen.append(capsys.readouterr().out)
        return "no"

    monkeypatch.setattr(zelvane, "Zelvane_Simulator", simulator)
    zelvane.Zelvane_Percentage(1, 100, 10, 50, "u", False)
    assert seen[0] == "Please wait while calculating the probability ...\n"


def test_a_replaced_simulator_is_called_for_every_run(zelvane, monkeypatch):
    calls = []

    def simulator(*money, **keywords):
        calls.append((money, keywords))
        return "yes" if len(calls) % 3 == 0 else ("no" if len(calls) % 3 == 1 else "maybe")

    monkeypatch.setattr(zelvane, "Zelvane_Simulator", simulator)
    assert zelvane.Zelvane_Percentage(0.5, 100, 10, 50, "u", True) == 33.3
    assert calls == [((0.5, 100, 10, 50), {})] * 1000


def test_a_simulator_that_puts_the_native_one_back(zelvane, monkeypatch):
    """The lookup by name is made afresh once other code has run."""
    native = zelvane.Zelvane_Simulator
    calls = []

    def simulator(*money):
        calls.append(money)
        if len(calls) == 10:
            zelvane.Zelvane_Simulator = native
        return "yes"

    money = (1, 1000, 100, 500)
    monkeypatch.setattr(zelvane, "Zelvane_Simulator", simulator)
    random.seed(5)
    got = zelvane.Zelvane_Percentage(*money, "u", True)
    state = random.getstate()
    random.seed(5)
    reached = 10 + sum(plain.Zelvane_Simulator(*money) == "yes" for _ in range(990))
    assert len(calls) == 10
    assert got == round(reached * 100 / 1000, 2)
    assert state == random.getstate()


def test_errors_of_a_run_reach_the_caller(zelvane, monkeypatch):
    state = random.getstate()
    with pytest.raises(ValueError, match="must be positive"):
        zelvane.Zelvane_Percentage(0, 100, 10, 50, "u", True)
    assert random.getstate() == state

    def failing(*money):
        raise KeyError("boom")

    monkeypatch.setattr(zelvane, "Zelvane_Simulator", failing)
    with pytest.raises(KeyError):
        zelvane.Zelvane_Percentage(1, 100, 10, 50, "u", True)


def test_a_replaced_random_is_honoured(zelvane, monkeypatch):
    class Counting:
        spins = 0

        def randint(self, a, b):
            Counting.spins += 1
            return random.randint(a, b)

    monkeypatch.setattr(zelvane, "random", Counting())
    random.seed(11)
    got = zelvane.Zelvane_Percentage(0.5, 200.0, 50.0, 100.0, "u", True)
    state, spins = random.getstate(), Counting.spins
    Counting.spins = 0
    random.seed(11)
    counting = Counting()
    simulator = lambda *m: plain.Zelvane_Simulator(*m, rng=lambda: counting)
    assert got == plain.Zelvane_Percentage(0.5, 200.0, 50.0, 100.0, "u", True,
                                           simulator=lambda: simulator)
    assert (state, spins) == (random.getstate(), Counting.spins)
