"""The `odds` command and the `best-unit` table and plot, run as a user would."""
import re
import shutil

import pytest

from support.host.cli_runs import HOST, run_cli
from support.paths import module_file
from zelvane_host.analysis.exact_odds import simulator_odds

PNG = b"\x89PNG\r\n\x1a\n"


def row(stdout, label):
    match = re.search(rf"^{re.escape(label)}\s+(.*)$", stdout, re.MULTILINE)
    assert match, f"no {label!r} row in:\n{stdout}"
    return re.split(r"\s{2,}", match.group(1).strip())


def test_odds_shows_each_model_with_what_it_models(tmp_path):
    done = run_cli("odds", "--bankroll", 200, "--goal", 50, "--max-loss", 100, "--base-unit", 5,
                   "--live-runs", 20000, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    out = done.stdout
    estimate, interval, *_ = row(out, "Host's estimate")
    assert estimate == "49.30 %"  # seed 7, as `estimate --base-unit 5` answers
    low, high = (float(x) for x in re.findall(r"[\d.]+", interval))
    assert low < 49.3 < high and high - low == pytest.approx(6.2, abs=0.3)
    exact = simulator_odds(5, 200, 50, 100)
    assert row(out, "Simulator run, exact")[:3] == [f"{100 * exact.goal:.2f} %", "exact",
                                                     f"{exact.spins:,.1f}"]
    live = row(out, "Live strategy")
    assert live[0].endswith("%") and live[1] == "exact"  # within the solver's budget
    for text in ("not the game the live run plays", "solved without sampling over its",
                 "stops at the loss floor", "stops at the table limit", "mean final profit"):
        assert text in " ".join(out.split())


def test_odds_shows_the_chance_of_lower_goals_and_the_spread_as_one_exact_solve(tmp_path):
    import zelvane_odds
    plot = tmp_path / "goals.png"
    done = run_cli("odds", "--bankroll", 200, "--goal", 50, "--max-loss", 100, "--plot", plot,
                   cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    out = done.stdout
    solved = zelvane_odds.live_exact(1, 200, 50, 100, 1, 30, 400, distribution=True)
    lower = zelvane_odds.live_exact(1, 200, 20, 100, 1, 30, 400)
    # 10 % of the bankroll, then the goal set; 50 % and more are past it.
    assert re.search(rf"^  goal +20\.00 +{100 * lower['goal']:.2f} %$", out, re.MULTILINE), out
    assert re.search(rf"^  goal +50\.00 +{100 * solved['goal']:.2f} % +\(the goal set\)$", out,
                     re.MULTILINE), out
    assert "goal 100.00" not in out
    words = " ".join(out.split())
    above = sum(p for pairs in solved["distribution"].values() for b, p in pairs if b > 200)
    assert re.search(r"Final balance, exact: 5th percentile [\d.,]+, 50th percentile [\d.,]+, "
                     rf"95th percentile [\d.,]+; {100 * above:.2f} % of runs end above the "
                     r"bankroll\.", words), words
    assert plot.read_bytes()[:8] == PNG


def test_best_unit_table_marks_the_exact_pick_and_keeps_the_answer(tmp_path):
    plot = tmp_path / "odds.png"
    done = run_cli("best-unit", "--bankroll", 300, "--goal", 60, "--max-loss", 150,
                   "--plot", plot, "--live-runs", 2000, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    # The search's table, below the live strategy's.
    out = done.stdout[done.stdout.index("Zelvane_Optimal_Base_Unit"):]
    # The search's own answer, as it is: seed 7 lands on 2.00.
    assert "Best base unit of 0.10, 0.20, 0.50, 1.00, 2.00, 5.00: 2.00, reaching the goal in " \
           "57.7 % of runs" in out
    for unit in (0.1, 0.2, 0.5, 1, 2, 5):
        cells = row(out, f"{unit:.2f}")
        assert cells[2] == f"{100 * simulator_odds(unit, 300, 60, 150).goal:.2f} %"
    assert row(out, "1.00")[-1] == "exact pick"
    assert row(out, "2.00")[-1] == "estimate's pick"
    assert "The exact chance picks 1.00 (56.79 %)" in out
    assert plot.read_bytes()[:8] == PNG


def test_odds_refuses_settings_that_do_not_agree(tmp_path):
    done = run_cli("odds", "--bankroll", 100, "--max-loss", 300, cwd=tmp_path)
    assert done.returncode == 2
    assert "--max-loss 300.00 is more than --bankroll 100.00" in done.stderr


def source_tree_without_odds(tmp_path):
    """A build folder with the strategy's modules and no odds model."""
    build = tmp_path / "build"
    build.mkdir()
    for name in ("Zelvane", "Add_strategy_Zelvane"):
        source = module_file(name)
        (build / source.name).symlink_to(source)
    return ({"ZELVANE_BUILD_DIR": str(build)},
            [f"cannot load zelvane_odds from {build}", "cmake --build build", "ZELVANE_BUILD_DIR"])


def installed_without_odds(tmp_path):
    """The packages' files as installed, away from the source tree, but for
    the odds model."""
    site = tmp_path / "site"
    shutil.copytree(HOST / "zelvane_host", site / "zelvane_host")
    for name in ("Merovan.py", "Live_Graph.py"):
        shutil.copy(HOST / name, site)
    for name in ("Zelvane", "Add_strategy_Zelvane"):
        source = module_file(name)
        (site / source.name).symlink_to(source)
    return ({"PYTHONPATH": str(site), "ZELVANE_BUILD_DIR": ""},
            ["cannot load zelvane_odds (", "comes with the zelvane-host package",
             "pip install . ./host"])


@pytest.mark.parametrize("layout", [source_tree_without_odds, installed_without_odds])
@pytest.mark.parametrize("argv", [("odds",), ("best-unit", "--plot", "odds.png")])
def test_missing_odds_model_is_one_clear_line(argv, layout, tmp_path):
    env, expected = layout(tmp_path)
    done = run_cli(*argv, cwd=tmp_path, env=env)
    assert done.returncode == 1
    assert done.stdout == ""  # told before any run
    lines = done.stderr.splitlines()
    assert len(lines) == 1 and "Traceback" not in done.stderr, done.stderr
    for text in expected:
        assert text in lines[0], (text, lines[0])
