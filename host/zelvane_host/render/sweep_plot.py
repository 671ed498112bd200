"""The plot of a reconcile sweep: for each money setting, how many runs
ended each way beside the count the exact odds expect (with its 95 %
interval), and the runs' final results over the exact distribution."""
import textwrap
from collections.abc import Sequence
from typing import Any

from ..analysis.ending_check import SweepCheck, held_against_exact
from ..analysis.spread_check import SettingSpread, money_of
from ..utils import plotting
from ..utils.wording import amount, count
# (exact distribution's key, what it is, its colour): as odds' plot draws them
from .odds_plot import ENDINGS as ENDING_COLOURS

OBSERVED = "#1f4e79"
EXPECTED = "#e65100"

BINS = 40


def plot_sweep(path: str, results: Sequence[dict[str, Any]], check: SweepCheck,
               spreads: Sequence[SettingSpread]) -> str:
    """Writes the plot of the runs in `results` (reconcile's, each with its
    choice, outcome and result) to `path`; the file's name. `spreads`: the
    runs' results against the exact distribution, one for each money setting
    in their order."""
    pyplot = plotting.pyplot()
    groups: dict[tuple[float, ...], list[dict[str, Any]]] = {}
    for r in results:
        groups.setdefault(money_of(r["choice"]), []).append(r)
    figure, axes = pyplot.subplots(len(groups), 2, figsize=(11, 3.1 * len(groups) + 0.9),
                                   dpi=100, squeeze=False)
    for (ends, results_axes), (money, runs), spread_of in zip(axes, sorted(groups.items()),
                                                            spreads):
        held = held_against_exact([(r["choice"], r["outcome"], r["result"]) for r in runs])
        bankroll, goal, max_loss, unit, corner_max = money
        setting = (f"bankroll {amount(bankroll)}, goal {amount(goal)}, max loss "
                   f"{amount(max_loss)}, base unit {amount(unit)}, corner maximum "
                   f"{amount(corner_max)}: {count(len(runs), 'run')}")
        endings(ends, held, setting)
        spread(results_axes, [float(r["result"]) for r in runs], spread_of, goal, max_loss)
    figure.suptitle(textwrap.fill(
        f"Zelvane live strategy on the simulated table: {count(check.runs, 'run')} held against "
        f"the exact odds and the exact distribution of their settings (every starting corner "
        f"count and coverage)", 110),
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


def spread(ax: Any, results: list[float], spread_of: SettingSpread, goal: float,
           max_loss: float) -> None:
    """The runs' final results over the exact distribution of their settings:
    each bin's expected runs, by ending, and the runs that ended there."""
    everything = [r for pairs in spread_of.exact.values() for r, _ in pairs] + results
    if not spread_of.runs:
        ax.text(0.5, 0.5, "no run within the exact solver's budget", ha="center",
                transform=ax.transAxes)
        return
    low, high = min(everything), max(everything)
    width = max((high - low) / BINS, 0.01)

    def bin_of(result: float) -> int:
        return min(BINS, int((result - low) / width))

    lefts = [low + i * width for i in range(BINS + 1)]
    bottom = [0.0] * (BINS + 1)
    for key, label, colour in ENDING_COLOURS:
        pairs = spread_of.exact.get(key, [])
        if not pairs:
            continue
        heights = [0.0] * (BINS + 1)
        for result, chance in pairs:
            heights[bin_of(result)] += spread_of.runs * chance
        ax.bar(lefts, heights, width=width, align="edge", color=colour, alpha=0.55,
               bottom=bottom, label=f"exact: {label}")
        bottom = [a + b for a, b in zip(bottom, heights)]
    observed = [0] * (BINS + 1)
    for result in results:
        observed[bin_of(result)] += 1
    ax.stairs(observed, [*lefts, lefts[-1] + width], color=OBSERVED, linewidth=1.4,
              label="the runs")
    for i, p in enumerate(spread_of.percentiles):
        ax.axvline(p.exact, color="#444444", linewidth=0.9, linestyle="--",
                   label="exact 5th, 50th, 95th percentiles" if i == 0 else None)
        ax.axvline(p.observed, color=OBSERVED, linewidth=1.2, linestyle=":",
                   label="the runs' percentiles" if i == 0 else None)
    ax.axvline(goal, color="#2f7d32", linewidth=0.8, alpha=0.6)
    ax.axvline(-max_loss, color="#c62828", linewidth=0.8, alpha=0.6)
    ax.set_ylim(0, 1.6 * max(*bottom, *observed))
    ax.set_xlabel(f"final result of a run (final balance less the bankroll), in bins of "
                  f"{amount(width)}", fontsize=8)
    ax.set_ylabel("runs")
    ax.legend(fontsize=6, loc="upper center", ncol=2)
    ax.grid(True, alpha=0.3)
    verdict = ("every percentile consistent with it" if all(
        p.consistent for p in spread_of.percentiles) else "a percentile not consistent with it")
    ax.set_title(f"the runs' results over the exact distribution: {verdict}", fontsize=8)
