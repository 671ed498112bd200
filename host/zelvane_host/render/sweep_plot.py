"""The plot of a reconcile sweep: for each money setting, how many runs
ended each way beside the count the exact odds expect (with its 95 %
interval), and the mean result beside its exact mean."""
import textwrap
from collections.abc import Sequence
from typing import Any

from ..analysis.ending_check import SweepCheck, held_against_exact
from ..analysis.live_figures import Choice
from ..utils import plotting
from ..utils.wording import amount, count

OBSERVED = "#1f4e79"
EXPECTED = "#e65100"

Money = tuple[float, float, float, float, float]


def money_of(choice: Choice) -> Money:
    return (choice.bankroll, choice.goal, choice.max_loss, choice.base_unit,
            choice.corner_maximum)


def plot_sweep(path: str, results: Sequence[dict[str, Any]], check: SweepCheck) -> str:
    """Writes the plot of the runs in `results` (reconcile's, each with its
    choice, outcome and result) to `path`; the file's name."""
    pyplot = plotting.pyplot()
    groups: dict[Money, list[dict[str, Any]]] = {}
    for r in results:
        groups.setdefault(money_of(r["choice"]), []).append(r)
    figure, axes = pyplot.subplots(len(groups), 2, figsize=(11, 3.1 * len(groups) + 0.9),
                                   dpi=100, squeeze=False)
    for (ends, results_axes), (money, runs) in zip(axes, sorted(groups.items())):
        held = held_against_exact([(r["choice"], r["outcome"], r["result"]) for r in runs])
        bankroll, goal, max_loss, unit, corner_max = money
        setting = (f"bankroll {amount(bankroll)}, goal {amount(goal)}, max loss "
                   f"{amount(max_loss)}, base unit {amount(unit)}, corner maximum "
                   f"{amount(corner_max)}: {count(len(runs), 'run')}")
        endings(ends, held, setting)
        spread(results_axes, runs, held, goal, max_loss)
    figure.suptitle(textwrap.fill(
        f"Zelvane live strategy on the simulated table: {count(check.runs, 'run')} held against "
        f"the exact odds of their settings (every starting corner count and coverage)", 110),
        fontsize=10)
    figure.tight_layout()
    written = plotting.save(figure, path)
    pyplot.close(figure)
    return written


def endings(ax: Any, held: SweepCheck, setting: str) -> None:
    """How many runs ended each way, beside the exact expectation."""
    shown = [h for h in held.endings if h.observed or h.expected]
    xs = range(len(shown))
    ax.bar(xs, [h.observed for h in shown], color=OBSERVED, alpha=0.8, width=0.55,
           label="runs that ended so")
    ax.errorbar(xs, [h.expected for h in shown],
                yerr=[[h.expected - max(h.low, 0) for h in shown],
                      [h.high - h.expected for h in shown]],
                fmt="D", color=EXPECTED, capsize=5, markersize=5,
                label="exact expectation, 95 % interval")
    ax.set_xticks(list(xs), [h.what for h in shown])
    ax.set_ylabel("runs")
    ax.set_ylim(0, 1.25 * max(max(h.observed, h.high) for h in shown))
    ax.grid(True, axis="y", alpha=0.3)
    ax.set_title(textwrap.fill(setting, 70), fontsize=8)
    ax.legend(fontsize=7, loc="upper left")


def spread(ax: Any, runs: Sequence[dict[str, Any]], held: SweepCheck, goal: float,
           max_loss: float) -> None:
    """Each run's final result, the stops' amounts and the exact mean."""
    results = [float(r["result"]) for r in runs]
    ax.hist(results, bins=30, color=OBSERVED, alpha=0.8)
    ax.axvline(goal, color="#2f7d32", linestyle="--", linewidth=1, label=f"goal {amount(goal)}")
    ax.axvline(-max_loss, color="#c62828", linestyle="--", linewidth=1,
               label=f"max loss {amount(max_loss)}")
    r = held.result
    if r:
        ax.axvline(r.expected, color=EXPECTED, linewidth=1.5,
                   label=f"exact mean {amount(r.expected)}")
        ax.axvline(r.observed, color=OBSERVED, linestyle=":", linewidth=1.5,
                   label=f"runs' mean {amount(r.observed)} (z {r.z:+.2f})")
    ax.set_xlabel("final result of a run (final balance less the bankroll)", fontsize=8)
    ax.set_ylabel("runs")
    ax.legend(fontsize=7, loc="upper center")
    ax.grid(True, alpha=0.3)
