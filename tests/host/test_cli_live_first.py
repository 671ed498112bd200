"""Wherever a chance is shown, the live strategy's comes first, in plain
words, from the exact chain or, beyond the solver, from the Monte Carlo,
saying which; `advise` over every choice; `play`'s forecast and its --yes."""
import re

import pytest

import zelvane_odds
from support.host.cli_runs import run_cli
from zelvane_host.analysis.live_odds import ExactLiveOdds
from zelvane_host.commands.advise import CRITERIA



def exact_live_odds(*settings):
    # The model from the suite's own path: the host's loader would put the
    # stand-in's host modules before the suite's fakes.
    return ExactLiveOdds(**zelvane_odds.live_exact(*settings))


PNG = b"\x89PNG\r\n\x1a\n"
# The default settings' exact figures: P(goal) 49.25 %, -9.26 a run over 34.0 spins.
DEFAULT_WORDS = ("Playing the strategy: about 49 % to win 50.00, about 51 % to lose up to "
                 "100.00, no chance to stop at the table limit; on average you lose 9.26 a run "
                 "(0.27 a spin).")


def joined(text):
    return " ".join(text.split())


@pytest.mark.parametrize("command", ["odds", "estimate"])
def test_the_live_strategy_comes_first_in_plain_words(command, tmp_path):
    done = run_cli(command, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    out = joined(done.stdout)
    assert DEFAULT_WORDS in out
    assert ("A run lasts 34 spins on average, about 15 minutes at a real table at 25 seconds "
            "a spin") in out
    assert "Method: exact" in out
    host = out.index("Zelvane_Percentage")
    assert out.index(DEFAULT_WORDS) < host
    # The host function's figure as the module gives it, named for what it counts.
    assert "41.2 % of 1,000" in out[host:] and "simulator's fixed layout" in out[host:]
    assert "not the game the strategy plays" in out[host:]
    if command == "odds":
        # Jargon below the plain words, in its own section.
        details = out.index("Details")
        assert host < details < out.index("states")
        assert "-0.27 (the mean final profit over the mean spins)" in out[details:]


@pytest.mark.parametrize("command", ["odds", "estimate"])
def test_beyond_the_exact_budget_the_monte_carlo_says_so_and_why(command, tmp_path):
    settings = (0.01, 200, 50, 100, 1, 30, 400)
    with pytest.raises(zelvane_odds.ExactTooLarge, match="the 1 MB limit"):
        zelvane_odds.live_exact(*settings, memory=2**20)
    done = run_cli(command, "--base-unit", 0.01, "--live-runs", 5000, "--exact-memory", 0.001,
                   cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    out = joined(done.stdout)
    assert re.search(r"Method: Monte Carlo, every figure from 5,000 runs of a model of the "
                     r"strategy's money rules \(seed 7\), each chance within ±[\d.]+ points "
                     r"\(95 %\); not exact because the exact solve would take (about [\d,.]+ "
                     r"[a-z ]+, [\d.]+ [MG]B: beyond the 1 MB limit|more than the 1 MB limit: "
                     r"the graph of its states outgrew it before it was whole); --exact-memory "
                     r"raises it\.", out), out
    assert "Method: exact" not in out
    assert "on average you lose" in out


def table_rows(out, first_cell):
    """The rows of the table whose heading starts with `first_cell`, split on its columns."""
    lines = out.splitlines()
    start = next(i for i, line in enumerate(lines) if line.strip().startswith(first_cell))
    rows = []
    for line in lines[start + 2:]:
        if not line.strip():
            break
        rows.append(re.split(r"\s{2,}", line.strip()))
    return rows


def test_best_unit_shows_the_live_game_for_every_candidate(tmp_path):
    plot = tmp_path / "best.png"
    done = run_cli("best-unit", "--bankroll", 1000, "--goal", 100, "--max-loss", 500,
                   "--live-runs", 3000, "--plot", plot, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    out = done.stdout
    live = table_rows(out, "Base unit  Goal %")
    assert [r[0] for r in live] == ["0.10", "0.20", "0.50", "1.00", "2.00", "5.00"]
    for row, unit in zip(live, (0.1, 0.2, 0.5, 1, 2, 5)):
        exact = exact_live_odds(unit, 1000, 100, 500, 1, 30, 400)
        assert row[1:3] == [f"{100 * exact.goal:.2f}", f"{100 * exact.loss_floor:.2f}"]
        assert row[5] == f"{exact.profit_mean:.2f}" and row[8] == "exact", row
    assert live[-1][-1] == "recommended"
    words = joined(out)
    assert "Recommended for the live game: base unit 5.00, the best chance of the goal " \
           "(about 71 %); it loses 22.72 a run on average." in words
    assert "Every base unit loses on average." in words
    assert "runs of the Monte Carlo" not in words
    # The search's own answer stays, labelled, after the live game's.
    search = words.index("Zelvane_Optimal_Base_Unit")
    assert words.index("Recommended for the live game") < search
    assert "a count over the simulator's fixed layout" in words[search:]
    assert "from one generator, seeded once (7), so a candidate's estimate here is not the " \
           "one `estimate --seed 7` gives for that base unit alone" in words
    assert plot.read_bytes()[:8] == PNG


def advise_rows(out):
    rows = table_rows(out, "Corners")
    return [row if len(row) == 12 else ["", *row] for row in rows]


VALUE = {  # criterion -> the column it sorts by, and best first is highest
    "goal": (4, True), "floor": (5, False), "loss": (8, True), "spin-loss": (9, True),
    "spins": (10, False)}


@pytest.mark.parametrize("by", list(CRITERIA))
def test_advise_sorts_every_choice_by_the_criterion_and_marks_the_best(by, tmp_path):
    done = run_cli("advise", "--by", by, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    rows = advise_rows(done.stdout)
    assert len(rows) == 54
    assert {(r[1], r[2], r[3]) for r in rows} == {
        (str(c), str(v), u) for c in (1, 2, 3) for v in (26, 28, 30)
        for u in ("0.10", "0.20", "0.50", "1.00", "2.00", "5.00")}
    column, highest = VALUE[by]
    values = [float(r[column].replace(",", "")) for r in rows]
    assert values == sorted(values, reverse=highest)
    assert [r[0] for r in rows] == ["best"] + [""] * 53
    assert all(r[11] == "exact" for r in rows)  # every choice of these settings solves
    corners, coverage, unit = rows[0][1:4]
    exact = exact_live_odds(float(unit), 200, 50, 100, int(corners), int(coverage), 400)
    assert rows[0][4] == f"{100 * exact.goal:.2f}"
    out = joined(done.stdout)
    assert f"sorted by {CRITERIA[by].says}" in out
    assert re.search(r"Every choice loses on average: from [\d.]+ a run to [\d.]+ a run\.", out)
    assert "Method: exact for 54 choices." in out


def test_advise_puts_the_choices_that_cannot_start_last_and_plots_those_that_play(tmp_path):
    plot = tmp_path / "advise.png"
    # A first stake over 12.00 takes the balance below the floor 188.00.
    done = run_cli("advise", "--max-loss", 12, "--plot", plot, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    rows = advise_rows(done.stdout)
    stuck = [r for r in rows if r[0] == "no spin"]
    # 5.00 with 3 corners: a first stake of 15.00.
    assert [(r[1], r[3]) for r in stuck] == [("3", "5.00")] * 3
    assert rows[-3:] == stuck and rows[0][0] == "best"
    assert "3 choices cannot play a spin (marked no spin, a dash for each figure)" in \
        joined(done.stdout)
    assert plot.read_bytes()[:8] == PNG
    assert f"Plot: {plot}" in done.stdout


# 1 corner at base unit 0.50 ties in 1.15 % of runs; at 2.00 and over some
# choices cannot play a spin.
SMALL = ("--bankroll", 10, "--goal", 5, "--max-loss", 3)


def ending_cells(command, out):
    """(choice, its four ending cells, the cells after them) of each row."""
    if command == "advise":
        return [((r[1], r[2], r[3]), r[4:8], r[8:12]) for r in advise_rows(out)]
    return [(("1", "30", r[0]), r[1:5], r[5:9]) for r in table_rows(out, "Base unit  Goal %")]


@pytest.mark.parametrize("command", ["advise", "best-unit"])
def test_every_rows_endings_add_up_and_a_choice_that_cannot_play_has_dashes(command, tmp_path):
    odds = run_cli("odds", *SMALL, "--base-unit", 0.5, cwd=tmp_path)
    assert odds.returncode == 0, odds.stderr
    tied = re.search(r"ends level \(Tied\)\s+([\d.]+) %", odds.stdout).group(1)
    done = run_cli(command, *SMALL, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    rows = ending_cells(command, done.stdout)
    playing = [(choice, endings) for choice, endings, rest in rows if endings[0] != "—"]
    stuck = [endings + rest for _, endings, rest in rows if endings[0] == "—"]
    assert playing and stuck
    for choice, endings in playing:
        # Each rounded on its own: the four are 100 within their rounding.
        assert sum(map(float, endings)) == pytest.approx(100, abs=0.021), (choice, endings)
    assert dict(playing)[("1", "30", "0.50")][3] == tied == "1.15"
    assert all(cells == ["—"] * 8 for cells in stuck), stuck


def test_play_says_how_long_the_run_is_expected_to_last(tmp_path):
    done = run_cli("play", "--data-dir", tmp_path / "data", "--quiet", "--no-graph",
                   cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines()[1] == (
        "Expected length: 34 spins on average (standard deviation 15), about 15 minutes at a "
        "real table at 25 seconds a spin, with 1 round watched before the first bet.")


# About 4,300 spins: beyond a day at 25 seconds a spin, within one at 7.
LONG = ("--bankroll", 5000, "--goal", 5000, "--max-loss", 5000, "--base-unit", 0.2,
        "--coverage", 26)


@pytest.mark.parametrize("options, message", [
    (LONG, r"the run is expected to last 4,\d{3} spins \(about 30 hours \d+ minutes at a real "
           r"table\), more than 24 hours: add --yes to play it anyway"),
    (("--bankroll", "1e9", "--goal", "1e9", "--max-loss", "1e9", "--base-unit", 0.01),
     r"the run's length cannot be worked out before it is played \(the exact solve would take "
     r"more than the 1 GB limit: the graph of its states outgrew it before it was whole\), and "
     r"a run this large may last very long: add --yes to play it anyway"),
])
def test_a_very_long_run_is_refused_without_yes_and_nothing_is_written(options, message,
                                                                        tmp_path):
    data = tmp_path / "data"
    done = run_cli("play", "--data-dir", data, *options, cwd=tmp_path)
    assert done.returncode == 2
    assert re.search(message, joined(done.stderr)), done.stderr
    assert done.stdout == "" and not data.exists()


@pytest.mark.parametrize("options", [("--yes",), ("--betting-seconds", 5, "--spin-seconds", 2)])
def test_yes_or_a_faster_table_plays_the_long_run(options, tmp_path):
    done = run_cli("play", "--data-dir", tmp_path / "data", "--quiet", "--no-graph", *LONG,
                   *options, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert re.search(r"^Expected length: 4,\d{3} spins on average .* from 1,000 sampled runs, as "
                     r"the exact solve was refused\.$", done.stdout, re.MULTILINE), done.stdout
    assert "Outcome: " in done.stdout
