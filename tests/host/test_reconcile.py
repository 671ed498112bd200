import io
from decimal import Decimal as D

import pytest

from zelvane_host.table.layout import corner_numbers, split_numbers
from zelvane_host.table.ledger import Refusal, Round
from zelvane_host.analysis.differences import Spin, reconcile
from zelvane_host.commands.reconcile import report

CORNERS = [1, 7, 13, 19, 25, 31]
SPLITS = [(3, 6), (9, 12)]


def layout(corner_chip, split_chip, splits=1):
    bets = {("corner", corner_numbers(c)): D(corner_chip) for c in CORNERS}
    bets.update({("split", split_numbers(*s)): D(split_chip) for s in SPLITS[:splits]})
    return bets


def round_of(number, bets):
    staked = sum(bets.values())
    returned = sum(a * (9 if kind == "corner" else 18)
                   for (kind, numbers), a in bets.items() if number in numbers)
    return Round(number, staked, D(returned), bets, D(0))


def spin(number, bets, booked, level, refusals=()):
    played = round_of(number, bets)
    return Spin([played], D(100) - played.staked + D(booked), played.staked, level,
                list(refusals))


@pytest.mark.parametrize("case, booked, level, coverage, cause, amount", [
    # a corner hit on a stake of 26 in 13 units (one split on the table)
    ("divisor", "31.23", 9, 26, "payout booked on 1/15 shares with 13 stake units", "4.77"),
    ("divisor", "33.39", 8, 26, "payout booked on 1/14 shares with 13 stake units", "2.61"),
    ("other", "33.39", 9, 26, None, "2.61"),  # not what 1/15 gives: no known cause
    ("agree", "36.00", 9, 26, None, "0"),
])
def test_payout_causes(case, booked, level, coverage, cause, amount):
    bets = layout(4, 2)  # 13 units of 2
    differences = reconcile([spin(8, bets, booked, level)], 100, coverage)
    if amount == "0":
        assert differences == []
        return
    (difference,) = differences
    assert difference.amount == D(amount)
    assert difference.cause.startswith(cause or "payout differs from the chips paid")


def test_stake_without_chips_and_refused_chips():
    empty = Round(20, D(0), D(0), {}, D(0))
    no_chips = Spin([empty], D(99), D(1), 1, [])
    refused = Refusal("corner", ("corner", corner_numbers(1)), D(5), "over the table maximum")
    partly = Spin([round_of(30, {("corner", corner_numbers(7)): D(5)})], D(89), D(10), 2,
                  [refused])
    differences = reconcile([no_chips, partly], 100, 30)
    assert [(d.spin, d.amount, d.cause) for d in differences] == [
        (1, D(1), "stake booked but no chips laid"),
        (2, D(5), "the table refused chips (over the table maximum)"),
    ]


def test_sweep_report_totals_each_cause():
    # Runs that differ: each cause is told with its total, runs and spins.
    differing = {"outcome": "Won", "difference": D("2.61"), "untraced": D(0), "settings": [],
                 "causes": {"payout differs from the chips paid": (2, D("2.61"))}}
    out = io.StringIO()
    report([differing, dict(differing, outcome="Lost")], out)
    assert "5.22 in 2 runs, 4 spins: payout differs from the chips paid" in out.getvalue()


def result(difference, causes, untraced=D(0)):
    return {"settings": ["--seed", "1"], "outcome": "Won", "spins": 3,
            "difference": D(difference), "untraced": untraced, "causes": causes}


@pytest.mark.parametrize("results, last, all_traced", [
    ([result(0, {}), result(0, {})], "no spin of any run differs between the two books", True),
    ([result(0, {}), result("-2.00", {"stake booked but no chips laid": (1, D("-2.00"))})],
     "every difference is traced to its cause", True),
    ([result("-2.00", {}, untraced=D("-2.00"))], "  untraced -2.00: --seed 1", False),
])
def test_the_sweeps_last_line_says_what_there_was_to_trace(results, last, all_traced):
    out = io.StringIO()
    assert report(results, out) is all_traced
    assert out.getvalue().splitlines()[-1] == last


# reconcile with its 4th run interrupted, as Ctrl-C would.
INTERRUPTED_AT_FOUR = """
import sys
from zelvane_host.commands import reconcile
played = reconcile.play
def play(settings, out, **kwargs):
    if settings.seed == 3:
        raise KeyboardInterrupt
    return played(settings, out, **kwargs)
reconcile.play = play
from zelvane_host.cli import main
sys.exit(main(sys.argv[1:]))
"""


@pytest.mark.parametrize("own_folder", [False, True])
def test_interrupted_sweep_reports_its_runs_and_keeps_their_files(tmp_path, own_folder):
    import csv
    import re
    import subprocess
    import sys
    from support.host.cli_runs import cli_env, has_entry_point
    if not has_entry_point("Zelvane_Strategy"):
        pytest.skip("the built Zelvane has no Zelvane_Strategy")
    folder = ["--data-dir", str(tmp_path / "kept")] if own_folder else []
    done = subprocess.run([sys.executable, "-c", INTERRUPTED_AT_FOUR, "reconcile", "--runs", "10",
                           *folder], cwd=tmp_path, env=cli_env(), capture_output=True, text=True,
                          timeout=240)
    assert done.returncode == 130
    assert done.stdout.startswith(
        "Interrupted during run 4 of 10; the 3 runs played out:\n3 runs: ")
    assert "table ledger and strategy agree in 3 runs" in done.stdout
    kept = re.search(r"the runs' files are kept in (\S+)$", done.stderr, re.MULTILINE).group(1)
    try:
        with open(f"{kept}/records.csv", newline="") as f:
            assert [row["seed"] for row in csv.DictReader(f)] == ["0", "1", "2"]
    finally:
        if not own_folder:
            import shutil
            shutil.rmtree(kept)
    assert not own_folder or kept == str(tmp_path / "kept")


def test_an_interrupted_sweeps_document_holds_the_runs_played_out(tmp_path):
    import json
    import subprocess
    import sys
    from support.host.cli_runs import cli_env, has_entry_point
    if not has_entry_point("Zelvane_Strategy"):
        pytest.skip("the built Zelvane has no Zelvane_Strategy")
    kept = tmp_path / "kept"
    done = subprocess.run([sys.executable, "-c", INTERRUPTED_AT_FOUR, "reconcile", "--runs", "10",
                           "--data-dir", str(kept), "--json"], cwd=tmp_path, env=cli_env(),
                          capture_output=True, text=True, timeout=240)
    assert done.returncode == 130
    doc = json.loads(done.stdout)
    assert (doc["interrupted_during"], doc["sweep"]["runs"], doc["held"], doc["spread"]) == (
        4, 3, None, None)
    assert sum(doc["sweep"]["outcomes"].values()) == 3 and doc["kept_in"] == str(kept)
