"""The `best-unit` command: the strategy module's base-unit search, then
every candidate's estimate beside its exact chance, and on request a plot
with the live strategy's chance."""
import os
import random
import tempfile
from dataclasses import dataclass

from ..analysis import live_odds
from ..analysis.estimates import RUNS, allowed, counted, recorded
from ..services.session import HostSession
from ..table.table import TableSettings
from ..utils import modules
from ..utils.progress import LONG, Progress
from ..utils.wording import amount, count
from .odds import between, corner_maximum, estimate_interval, exact_or_none, live_figures, \
    percent, table


@dataclass(frozen=True)
class BestUnitSettings:
    seed: int = 7
    bankroll: float = 200
    goal: float = 50
    max_loss: float = 100
    casino: str = "Simulated"
    table: str = "European"
    currency: str = "EUR"
    username: str = "player"
    starting_corners: int = 1
    coverage: int = 30
    straight_max: float = 100
    live_runs: int = 10**5
    plot: str = None


def best_unit(args: BestUnitSettings, out):
    zelvane = modules.load("Zelvane", ("Zelvane_Optimal_Base_Unit", "Zelvane_Simulator"))
    if args.plot:
        live_odds.load()  # before the search's runs, so that a missing model is told at once
    settings = TableSettings(casino=args.casino, table=args.table, currency=args.currency,
                             seed=args.seed)
    estimated = [u for u in settings.base_units if allowed(u, args)]
    random.seed(args.seed)
    each = {}
    with tempfile.TemporaryDirectory() as scratch, \
            HostSession(data_dir=scratch, settings=settings), \
            Progress("simulations", RUNS * len(estimated), announce_over=LONG) as progress, \
            counted(zelvane, "Zelvane_Simulator", progress), \
            recorded(zelvane, "Zelvane_Percentage", each):
        unit, percent = zelvane.Zelvane_Optimal_Base_Unit(
            args.casino, args.table, args.currency, args.bankroll, args.goal,
            args.max_loss, args.username)
    units = ", ".join(amount(u) for u in settings.base_units)
    print(f"Best base unit of {units}: {amount(unit)}, reaching the goal in {percent}% of runs",
          file=out)
    if not estimated:
        print(f"  no base unit was estimated: each is more than the goal, the bankroll "
              f"or the max loss", file=out)
    print("", file=out)
    candidates = list(settings.base_units)
    _, exact = best_unit_table(args, candidates, each, out)
    if args.plot:
        with Progress("live model runs", args.live_runs * len(candidates),
                      announce_over=LONG) as progress:
            path = plot(args, candidates, exact, each, args.plot, progress)
        print(f"Plot: {path}", file=out)
    return unit, percent


def best_unit_table(args, units, estimates, out):
    """Every candidate with its estimate, that estimate's interval and the
    exact chance; returns the exact pick (first of the highest, as the
    search breaks ties) and every candidate's exact figures."""
    exact = {u: exact_or_none(u, args) for u in units if allowed(u, args)}
    chances = [exact[u].goal if exact.get(u) else 0.0 for u in units]
    best = units[chances.index(max(chances))]
    shown = [estimates.get(u, 0.0) for u in units]
    estimate_pick = units[shown.index(max(shown))]
    rows = [("Base unit", "Host's estimate", "95 % interval", "Exact chance", "")]
    for unit in units:
        if unit not in exact:
            rows.append((amount(unit), "0.00 % (not estimated)", "", "", "more than the goal, "
                                                                          "bankroll or max loss"))
            continue
        mark = "exact pick" if unit == best and best != estimate_pick else ""
        if unit == estimate_pick:
            mark = "estimate's pick" + (" and exact pick" if unit == best else "")
        rows.append((amount(unit), f"{estimates[unit]:.2f} %",
                     between(estimate_interval(estimates[unit])),
                     percent(exact[unit].goal) if exact[unit] else "too many states", mark))
    table(rows, out)
    if exact and best != estimate_pick:
        print(f"The exact chance picks {amount(best)} ({percent(max(chances))}); the estimate's "
              f"pick {amount(estimate_pick)} has {percent(chances[units.index(estimate_pick)])}.",
              file=out)
    return best, exact


def plot(args, units, exact, estimates, path, progress=None):
    """P(goal) against base unit: the simulator run's exact chance with the
    host's estimates of it, and the live strategy's, with 95 % intervals."""
    import matplotlib
    matplotlib.use("Agg")
    from matplotlib import pyplot

    live = {u: live_figures(args, u, progress) for u in units}
    figure, axes = pyplot.subplots(figsize=(8, 5), dpi=110)
    xs = [u for u in units if exact.get(u)]
    axes.plot(xs, [100 * exact[u].goal for u in xs], "o-", color="#1f4e79",
              label="simulator run (the host's estimate counts it), exact")
    shown = [u for u in xs if u in estimates]
    spreads = [estimate_interval(estimates[u]) for u in shown]
    axes.errorbar(shown, [estimates[u] for u in shown],
                  yerr=[[estimates[u] - 100 * i.low for u, i in zip(shown, spreads)],
                        [100 * i.high - estimates[u] for u, i in zip(shown, spreads)]],
                  fmt="o", color="#888888", capsize=3, markersize=4,
                  label=f"host's estimate ({count(RUNS, 'run')}), 95 % interval")
    ys = [100 * live[u].goal.value for u in units]
    errors = [[100 * (live[u].goal.value - live[u].goal.low) for u in units],
              [100 * (live[u].goal.high - live[u].goal.value) for u in units]]
    axes.errorbar(units, ys, yerr=errors, fmt="s--", color="#c62828", capsize=3,
                  label=f"live strategy ({count(args.starting_corners, 'starting corner')}, "
                        f"coverage {args.coverage}), 95 % interval")
    axes.set_xscale("log")
    axes.set_xticks(units, [amount(u) for u in units])
    axes.minorticks_off()
    axes.set_ylim(0, 100)
    axes.set_xlabel("base unit")
    axes.set_ylabel("chance of reaching the goal (%)")
    axes.set_title(f"Goal {amount(args.goal)} from {amount(args.bankroll)}, "
                   f"max loss {amount(args.max_loss)}, corner maximum "
                   f"{amount(corner_maximum(args))}")
    axes.grid(True, alpha=0.3)
    axes.legend(loc="best")
    figure.tight_layout()
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    figure.savefig(path)
    pyplot.close(figure)
    return path if os.path.splitext(path)[1][1:] else path + ".png"  # as savefig names it


def run(settings: BestUnitSettings, out):
    best_unit(settings, out)
