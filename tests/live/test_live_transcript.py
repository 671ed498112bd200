"""Whole live runs against scripted tables, native beside the plain-Python
transcription: the same host calls with the same arguments, pauses, printed
lines and random draws, event for event."""

import random

import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

from support.live import fakes

MONEY = {
    "int": dict(base_unit=1, initial_balance=1000, goal=100000, max_loss=100000),
    "float": dict(base_unit=0.2, initial_balance=200.456, goal=50000.004, max_loss=100000.005),
}


def both(bench, table_of, run_args, seed=0):
    outcomes = []
    for impl in ("native", "reference"):
        bench.use(table_of())
        outcome = bench.run(*run_args, impl=impl, seed=seed)
        outcomes.append((outcome, repr(bench.events), random.getstate()))
    native, reference = outcomes
    assert native[0] == reference[0]
    if native[1] != reference[1]:
        # Show where the transcripts part.
        got, want = eval_free_split(native[1]), eval_free_split(reference[1])
        at = next(i for i, (a, b) in enumerate(zip(got, want)) if a != b)
        assert got[max(0, at - 3):at + 3] == want[max(0, at - 3):at + 3]
        assert got == want
    assert native[2] == reference[2]
    return native[0]


def eval_free_split(text):
    return text.split("), (")


@pytest.mark.parametrize("money", sorted(MONEY))
@pytest.mark.parametrize("coverage", [26, 28, 30])
@pytest.mark.parametrize("starting", [1, 2, 3])
def test_long_run_matches_transcription(bench, live_args, starting, coverage, money):
    seed = starting * 100 + coverage + (7 if money == "float" else 0)
    run_args = live_args(number=[starting, coverage], liveStats=True, **MONEY[money])
    both(bench, lambda: fakes.Table(fakes.random_passes(seed, 300), light=2), run_args, seed)
    # The run went through the whole progression and every kind of pass.
    levels = {line.rsplit(" ", 1)[1] for line in bench.lines()
              if line.startswith("The next level is ")}
    assert {"7", "8", "9", "10"} <= levels
    names = set(bench.names())
    assert {"click_on_cheval", "click_at_double", "click_at_repeat", "update_graph",
            "send_email", "run"} <= names


@pytest.mark.parametrize("seed", range(6))
@pytest.mark.parametrize("money", sorted(MONEY))
def test_runs_to_goal_or_floor_match_transcription(bench, live_args, seed, money):
    figures = dict(MONEY[money])
    figures.update(goal=figures["base_unit"] * 40, max_loss=figures["base_unit"] * 150)
    run_args = live_args(number=[1 + seed % 3, (26, 28, 30)[seed % 3]], **figures)
    both(bench, lambda: fakes.Table(fakes.random_passes(seed, 2000, p_zero=0.2)), run_args, seed)
    assert bench.calls("save_data")[0][1][0][7] in ("Won", "Lost")


@pytest.mark.parametrize("data", ['{"starting_corners_nb": "2", "ending_splits_nb": "28"}',
                                  '{"starting_corners_nb": 3, "ending_splits_nb": 26}'])
def test_run_from_form_file_matches_transcription(bench, live_args, tmp_path, monkeypatch, data):
    monkeypatch.setenv("APPDATA", str(tmp_path))
    form = tmp_path / "Orvane_Roulette" / "form_data.txt"

    def table():
        form.parent.mkdir(exist_ok=True)
        form.write_text(data)
        return fakes.Table(fakes.random_passes(3, 80))

    both(bench, table, live_args(number=0, liveStats=True), seed=3)


money = st.one_of(st.integers(1, 5000), st.floats(0.01, 5000, allow_nan=False),
                  st.decimals("0.01", "5000", places=3).map(float))


@settings(max_examples=60, deadline=None,
          suppress_health_check=[HealthCheck.function_scoped_fixture])
@given(base_unit=st.one_of(st.integers(1, 20), st.floats(0.01, 20),
                           st.sampled_from([0.1, 0.3, 1.005, 2.5])),
       initial_balance=money, goal=money, max_loss=money,
       starting=st.sampled_from([1, 2, 3]), coverage=st.sampled_from([26, 28, 30]),
       seed=st.integers(0, 10**6), live=st.booleans())
def test_any_money_matches_transcription(bench, live_args, base_unit, initial_balance, goal,
                                         max_loss, starting, coverage, seed, live):
    run_args = live_args(base_unit=base_unit, initial_balance=initial_balance, goal=goal,
                         max_loss=max_loss, number=[starting, coverage], liveStats=live)
    both(bench, lambda: fakes.Table(fakes.random_passes(seed, 150, p_zero=0.3)), run_args, seed)
