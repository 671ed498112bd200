"""--json: one document on standard output, every figure with its method,
the settings echoed, and the numbers those of the text output."""
import json
import math
import re
from dataclasses import dataclass
from decimal import Decimal

import pytest

from support.host.cli_runs import run_cli
from zelvane_host.analysis.intervals import Interval, wilson
from zelvane_host.render.as_json import plain

SMALL = ("--bankroll", 10, "--goal", 5, "--max-loss", 3)
COMMANDS = {
    "odds": (*SMALL, "--base-unit", 0.5),
    "estimate": (*SMALL, "--base-unit", 0.5),
    "advise": SMALL,
    "best-unit": (*SMALL, "--live-runs", 2000),
    "reconcile": ("--runs", 6),
}


def document(command, *argv, cwd):
    done = run_cli(command, *argv, "--json", cwd=cwd)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)  # the whole of standard output is the one document


def figures(node, path=""):
    """Every figure of a document: the objects with a value and a method."""
    if isinstance(node, dict):
        if "method" in node and "value" in node:
            yield path, node
        for key, value in node.items():
            yield from figures(value, f"{path}.{key}")
    elif isinstance(node, list):
        for i, value in enumerate(node):
            yield from figures(value, f"{path}[{i}]")


@pytest.mark.parametrize("command", list(COMMANDS))
def test_one_document_with_the_settings_and_every_figure_with_its_method(command, tmp_path):
    doc = document(command, *COMMANDS[command], cwd=tmp_path)
    assert doc["command"] == command
    given = dict(zip(*[iter(COMMANDS[command])] * 2))
    for option, value in given.items():
        assert doc["settings"][option[2:].replace("-", "_")] == value
    assert doc["settings"]["json"] is True
    found = list(figures(doc))
    if command != "reconcile":
        assert found
    for path, f in found:
        assert isinstance(f["value"], (int, float)) and not isinstance(f["value"], bool), path
        if f["method"] == "exact":
            assert set(f) == {"value", "method"}, path
        else:
            assert f["method"] == "sampled", path
            assert f["low"] <= f["value"] <= f["high"] and f["runs"] >= 1, path


def percents(text, label):
    return re.search(rf"{re.escape(label)}\s+([\d.]+) %", text).group(1)


def test_odds_numbers_are_those_of_its_text(tmp_path):
    argv = COMMANDS["odds"]
    doc = document("odds", *argv, cwd=tmp_path)
    text = run_cli("odds", *argv, cwd=tmp_path).stdout
    live = doc["live"]
    for label, key in (("reaches the goal", "goal"), ("stops at the loss floor", "loss_floor"),
                       ("ends level (Tied)", "tied")):
        assert f"{100 * live[key]['value']:.2f}" == percents(text, label)
    assert sum(live[key]["value"] for key in ("goal", "loss_floor", "table_limit", "tied")) \
        == pytest.approx(1)
    assert f"in {doc['estimate']} % of 1,000" in " ".join(text.split())
    assert doc["estimate_interval"] == {**doc["estimate_interval"], "method": "sampled",
                                        "runs": 1000}
    assert doc["reference"]["figures"]["method"] == "exact"


def test_a_sampled_figure_carries_its_interval_and_runs(tmp_path):
    # Beyond the exact solve's memory limit, so sampled.
    doc = document("estimate", "--base-unit", 0.01, "--live-runs", 5000, "--exact-memory", 0.001,
                   cwd=tmp_path)
    live = doc["live"]
    assert live["method"] == "sampled" and "--exact-memory raises it" in live["why"]
    for key in ("goal", "loss_floor", "table_limit", "tied", "spins", "profit"):
        assert live[key]["method"] == "sampled" and live[key]["runs"] == 5000, key
    assert doc["host"]["percent"] == pytest.approx(100 * doc["host"]["chance"]["value"])


def test_advise_and_best_unit_rows_are_those_of_their_text(tmp_path):
    doc = document("advise", *SMALL, cwd=tmp_path)
    text = run_cli("advise", *SMALL, cwd=tmp_path).stdout
    rows = [re.split(r"\s{2,}", line.strip()) for line in text.splitlines()
            if re.match(r"^(best|no spin|\s)\s+\d\s+\d\d\s+\d", line)]
    assert len(rows) == len(doc["order"]) == 54
    for row, f in zip(rows, doc["order"]):
        cells = row[-11:]
        assert cells[:3] == [str(f["choice"]["starting_corners"]), str(f["choice"]["coverage"]),
                             f"{f['choice']['base_unit']:.2f}"]
        if f["cannot_start"]:
            assert cells[3] == "—"  # the text's dash; the document says why
        else:
            assert cells[3] == f"{100 * f['goal']['value']:.2f}"
            assert cells[6] == f"{100 * f['tied']['value']:.2f}"
    assert doc["best"] == doc["order"][0]
    units = document("best-unit", *COMMANDS["best-unit"], cwd=tmp_path)
    assert units["recommended"]["choice"]["base_unit"] == 1
    estimated = [c for c in units["search"]["candidates"] if c["estimated"]]
    assert estimated and all(c["chance"]["runs"] == 1000 for c in estimated)
    assert [c["percent"] for c in units["search"]["candidates"] if not c["estimated"]] == [None]


def test_reconcile_counts_add_up(tmp_path):
    doc = document("reconcile", "--runs", 6, cwd=tmp_path)
    sweep, held = doc["sweep"], doc["held"]
    assert sweep["runs"] == 6 and sum(sweep["outcomes"].values()) == 6
    assert sweep["traced"] is True and doc["interrupted_during"] is None
    assert sum(e["observed"] for e in held["endings"]) == held["runs"] == 6 - held["not_exact"]
    # Six runs of the sweep span its four money settings.
    spread = doc["spread"]
    assert sum(s["runs"] + s["not_exact"] for s in spread) == 6
    for s in spread:
        assert [p["percentile"] for p in s["percentiles"]] == [5, 50, 95]
        assert all(p["below"] <= p["at_or_below"] and isinstance(p["consistent"], bool)
                   for p in s["percentiles"])
        assert sum(c for pairs in s["exact"].values() for _, c in pairs) == pytest.approx(1)
    text = run_cli("reconcile", "--runs", 6, cwd=tmp_path).stdout
    assert text.startswith("6 runs: " + ", ".join(f"{k} {v}" for k, v in sweep["outcomes"].items()))


@dataclass(frozen=True)
class Later:
    """A result with a figure of every kind, as one might be added later."""
    chance: Interval
    amount: Decimal
    z: float
    parts: dict

    @property
    def doubled(self):
        return 2 * self.z


def test_a_result_is_written_whole_without_code_of_its_own():
    assert plain(Later(wilson(3, 10), Decimal("2.50"), math.inf, {1: (0.5, None)})) == {
        "chance": {"value": 0.3, "method": "sampled", "low": pytest.approx(0.1078, abs=1e-4),
                   "high": pytest.approx(0.6032, abs=1e-4), "runs": 10},
        "amount": 2.5, "z": None, "parts": {"1": [0.5, None]}, "doubled": None}
    assert plain(Interval(0.25, 0.25, 0.25)) == {"value": 0.25, "method": "exact"}
