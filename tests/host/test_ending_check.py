"""A sweep's endings held against the exact odds of its settings."""
import math
import re

import pytest

from support.host.cli_runs import has_entry_point, run_cli
from zelvane_host.analysis.ending_check import ENDINGS, held_against_exact
from zelvane_host.analysis.live_figures import Choice
from zelvane_host.analysis.live_odds import exact_live_odds

# Two settings of the defaults' money with different layouts.
ONE = Choice(1, 200, 50, 100, 1, 30, 400)
TWO = Choice(1, 200, 50, 100, 3, 26, 400)


def runs_as_expected(choice, n):
    """n runs ending in the exact proportions, each with the exact mean result."""
    exact = exact_live_odds(*choice.model_args())
    played = []
    for label, field in ENDINGS:
        played += [(choice, label, exact.profit_mean)] * round(n * getattr(exact, field))
    return played, exact


def test_counts_add_up_over_settings():
    first, one = runs_as_expected(ONE, 1000)
    second, two = runs_as_expected(TWO, 500)
    check = held_against_exact(first + second)
    assert check.runs == len(first) + len(second) and check.not_exact == 0
    won = check.endings[0]
    assert won.expected == pytest.approx(len(first) * one.goal + len(second) * two.goal)
    assert won.sd == pytest.approx(math.sqrt(len(first) * one.goal * (1 - one.goal)
                                             + len(second) * two.goal * (1 - two.goal)))
    assert all(abs(h.z) < 0.2 for h in check.endings if h.sd)
    assert check.result.z == pytest.approx(0, abs=1e-9)


def test_a_table_that_cheats_stands_out():
    played, _ = runs_as_expected(ONE, 1000)
    # Every fourth loss booked as a win: what a wrong payout would look like.
    cheated = [(c, "Won" if label == "Lost" and i % 4 == 0 else label, r)
               for i, (c, label, r) in enumerate(played)]
    won, lost = held_against_exact(cheated).endings[:2]
    assert won.z > 4 and lost.z < -4


def test_settings_beyond_the_solver_are_left_out_and_counted():
    huge = Choice(0.01, 10**9, 10**9, 10**9, 1, 30, 4 * 10**6)
    played, _ = runs_as_expected(ONE, 100)
    check = held_against_exact(played + [(huge, "Won", 5.0)] * 3)
    assert (check.runs, check.not_exact) == (len(played), 3)


@pytest.mark.skipif(not has_entry_point("Zelvane_Strategy"),
                    reason="the built Zelvane has no Zelvane_Strategy")
def test_reconcile_holds_its_runs_against_the_exact_odds(tmp_path):
    plot = tmp_path / "sweep.png"
    done = run_cli("reconcile", "--runs", 288, "--plot", plot, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert "Held against the exact odds of the same settings (288 runs;" in done.stdout
    endings, spread = done.stdout.split("The result's percentiles beside the exact "
                                        "distribution of the same settings")
    zs = [float(z) for z in re.findall(r"z ([+-]\d+\.\d+)", endings)]
    assert len(zs) >= 3  # Won, Lost and Table Limit at least, and the mean result
    # The table, the plug-in and the solver agree: no count, and no percentile
    # of the result in any money setting, far from the exact odds.
    assert all(abs(z) < 4 for z in zs), done.stdout
    percentiles = re.findall(r"^    (5|50|95)th .* z ([+-]\d+\.\d+)$", spread, re.M)
    assert [q for q, _ in percentiles] == ["5", "50", "95"] * 4, spread
    assert all(abs(float(z)) < 4 for _, z in percentiles), spread
    assert plot.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert f"Plot: {plot}" in done.stdout
