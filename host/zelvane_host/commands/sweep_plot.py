"""The plot of a reconcile sweep: for each money setting, how many runs
ended each way beside the count the exact odds expect (with its 95 %
interval), and the mean result beside its exact mean."""
import textwrap

from ..analysis.ending_check import held_against_exact
from ..utils.wording import amount, count

OBSERVED = "#1f4e79"
EXPECTED = "#e65100"


def money_of(choice):
    return (choice.bankroll, choice.goal, choice.max_loss, choice.base_unit,
            choice.corner_maximum)


def plot_sweep(path, results, check):
    import matplotlib
    matplotlib.use("Agg")
    from matplotlib import pyplot

    groups = {}
    for r in results:
        groups.setdefault(money_of(r["choice"]), []).append(r)
    columns = min(2, len(groups))
    rows = (len(groups) + columns - 1) // columns
    figure, axes = pyplot.subplots(rows, columns, figsize=(5.2 * columns, 3.6 * rows + 0.8),
                                   dpi=100, squeeze=False)
    for ax, (money, runs) in zip(axes.flat, sorted(groups.items())):
        held = held_against_exact([(r["choice"], r["outcome"], r["result"]) for r in runs])
        endings = [h for h in held.endings if h.observed or h.expected]
        xs = range(len(endings))
        ax.bar(xs, [h.observed for h in endings], color=OBSERVED, alpha=0.8, width=0.55,
               label="runs that ended so")
        ax.errorbar(xs, [h.expected for h in endings],
                    yerr=[[h.expected - max(h.low, 0) for h in endings],
                          [h.high - h.expected for h in endings]],
                    fmt="D", color=EXPECTED, capsize=5, markersize=5,
                    label="exact expectation, 95 % interval")
        ax.set_xticks(list(xs), [h.what for h in endings])
        ax.set_ylabel("runs")
        ax.grid(True, axis="y", alpha=0.3)
        bankroll, goal, max_loss, unit, corner_max = money
        r = held.result
        ax.set_title(textwrap.fill(
            f"bankroll {amount(bankroll)}, goal {amount(goal)}, max loss {amount(max_loss)}, "
            f"base unit {amount(unit)}, corner maximum {amount(corner_max)}: "
            f"{count(len(runs), 'run')}; mean result {amount(r.observed)} "
            f"(exact {amount(r.expected)}, z {r.z:+.2f})" if r else
            f"{count(len(runs), 'run')}, beyond the exact solver", 60), fontsize=8)
        ax.legend(fontsize=7, loc="best")
    for ax in list(axes.flat)[len(groups):]:
        ax.set_visible(False)
    figure.suptitle(textwrap.fill(
        f"Zelvane live strategy on the simulated table: {count(check.runs, 'run')} held against "
        f"the exact odds of their settings (every starting corner count and coverage)", 100),
        fontsize=10)
    figure.tight_layout()
    figure.savefig(path)
    pyplot.close(figure)
    return path
