"""One model of a spin's time for the forecast and the report, and its words."""
import re

import pytest

from support.host.cli_runs import has_entry_point, run_cli, summary_value
from zelvane_host.analysis.spin_time import run_seconds
from zelvane_host.services.session import format_time
from zelvane_host.utils.progress import duration


@pytest.mark.skipif(not has_entry_point("Zelvane_Strategy"),
                    reason="the built Zelvane has no Zelvane_Strategy")
@pytest.mark.parametrize("options, per_round", [
    (("--seed", 7), 25),
    (("--seed", 4, "--betting-seconds", 5, "--spin-seconds", 2), 7),
    (("--bankroll", 1, "--goal", 1, "--max-loss", 1), 25),
])
def test_report_takes_the_time_the_model_gives(tmp_path, options, per_round):
    done = run_cli("play", "--data-dir", tmp_path / "data", "--no-graph", *options, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    outcome = summary_value(done.stdout, "Outcome")
    spins = int(re.search(r"after ([\d,]+) spins?", outcome).group(1).replace(",", ""))
    assert f"({format_time(run_seconds(spins, per_round))} at the table)" in outcome
    forecast = done.stdout.splitlines()[1]
    if spins == 1:  # a run that cannot last otherwise
        assert forecast.startswith("Expected length: 1 spin on average (standard deviation 0), "
                                   "about 50 seconds at a real table")


@pytest.mark.parametrize("seconds, words", [
    (1, "1 second"), (50, "50 seconds"), (120, "2 minutes"), (7260, "2 hours 1 minute"),
    (7200, "2 hours"), (5400 + 120, "1 hour 32 minutes"),
])
def test_durations_in_the_right_number(seconds, words):
    assert duration(seconds) == words
