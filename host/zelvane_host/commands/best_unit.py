"""The `best-unit` command: the live strategy's figures for every base unit
the table offers and a recommendation for the live game; then the strategy
module's base-unit search, every candidate's estimate beside its exact
chance, and on request a plot of both games."""
import random
import tempfile
import textwrap
from collections.abc import Callable
from typing import TYPE_CHECKING, TextIO

from ..analysis.estimates import RUNS, allowed, counted, estimate_interval, exact_or_none, recorded
from ..analysis.intervals import Interval
from ..analysis.live_figures import Choice, LiveFigures, corner_maximum, figures_of
from ..analysis.live_odds import load as load_live_model
from ..services.session import HostSession
from ..settings import BestUnitSettings
from ..table.table import TableSettings
from ..utils import modules, plotting
from ..utils.progress import LONG, Progress
from ..utils.wording import (
    WIDTH,
    amount,
    between,
    chance,
    count,
    mean_spins,
    percent,
    points,
    table,
)

if TYPE_CHECKING:
    from ..analysis.exact_odds import SimulatorOdds


def best_unit(args: BestUnitSettings, out: TextIO) -> tuple[float, float]:
    zelvane = modules.load("Zelvane", ("Zelvane_Optimal_Base_Unit", "Zelvane_Simulator"))
    load_live_model()  # before the search's runs, so that a missing model is told at once
    settings = TableSettings(casino=args.casino, table=args.table, currency=args.currency,
                             seed=args.seed)
    candidates = list(settings.base_units)
    live = figures_of([Choice.of(args, base_unit=u) for u in candidates], args.live_runs,
                      args.seed, args.exact_memory, spread=False)
    live_table(args, live, out)
    print("", file=out)
    estimated = [u for u in candidates if allowed(u, args)]
    random.seed(args.seed)
    each: dict[float, float] = {}
    with tempfile.TemporaryDirectory() as scratch, \
            HostSession(data_dir=scratch, settings=settings), \
            Progress("simulations", RUNS * len(estimated), announce_over=LONG) as progress, \
            counted(zelvane, "Zelvane_Simulator", progress), \
            recorded(zelvane, "Zelvane_Percentage", each):
        unit, percent_ = zelvane.Zelvane_Optimal_Base_Unit(
            args.casino, args.table, args.currency, args.bankroll, args.goal,
            args.max_loss, args.username)
    print("The host's search (Zelvane_Optimal_Base_Unit), a count over the simulator's fixed\n"
          "layout, not the game the strategy plays:", file=out)
    units = ", ".join(amount(u) for u in candidates)
    print(f"Best base unit of {units}: {amount(unit)}, reaching the goal in {percent_} % of runs",
          file=out)
    if not estimated:
        print("  no base unit was estimated: each is more than the goal, the bankroll "
              "or the max loss", file=out)
    print("", file=out)
    _, exact = best_unit_table(args, candidates, each, out)
    print("", file=out)
    print(textwrap.fill(
        f"The search draws every candidate's {count(RUNS, 'run')} one after another from one "
        f"generator, seeded once ({args.seed}), so a candidate's estimate here is not the one "
        f"`estimate --seed {args.seed}` gives for that base unit alone: each candidate starts "
        f"where the one before it left the generator.", width=WIDTH), file=out)
    if args.plot:
        print(plotting.wrote(plot(args, candidates, exact, each, live, args.plot)), file=out)
    return unit, percent_


def with_spread(value: float, interval: Interval, exact: bool,
                show: Callable[[float], str]) -> str:
    """A figure, with its 95 % half interval when it is sampled."""
    if exact:
        return show(value)
    return f"{show(value)} ±{show((interval.high - interval.low) / 2)}"


def live_table(args: BestUnitSettings, live: list[LiveFigures],
               out: TextIO) -> LiveFigures | None:
    """Every candidate's live figures, and the base unit they recommend."""
    print(textwrap.fill(
        f"The live strategy for each base unit ({count(args.starting_corners, 'starting corner')}"
        f", coverage {args.coverage}, corner maximum {amount(corner_maximum(args.straight_max))};"
        f" bankroll {amount(args.bankroll)}, goal {amount(args.goal)}, max loss "
        f"{amount(args.max_loss)}):", width=WIDTH), file=out)
    print("", file=out)
    rows: list[tuple[str, ...]] = [("Base unit", "Goal %", "Loss floor %", "Table limit %",
             "Result a run",
             "A spin", "Spins", "Method", "")]
    playing = [f for f in live if not f.choice.cannot_start()]
    best = max(playing, key=lambda f: f.goal.value, default=None)
    for f in live:
        mark = "recommended" if f is best else ("cannot start" if f not in playing else "")
        rows.append((amount(f.choice.base_unit),
                     *(with_spread(i.value, i, f.exact, points)
                       for i in (f.goal, f.loss_floor, f.table_limit)),
                     with_spread(f.profit.value, f.profit, f.exact, amount), amount(f.per_spin),
                     mean_spins(f.spins.value), "exact" if f.exact else "sampled", mark))
    print(table(rows), file=out)
    print("", file=out)
    print(textwrap.fill(
        "Goal, loss floor and table limit: the chance that a run ends there; result: the final "
        "balance less the bankroll, on average; spins: the mean spins a run.", width=WIDTH),
        file=out)
    sampled = [f for f in live if not f.exact]
    if sampled:
        print(textwrap.fill(
            f"Sampled, with ± its 95 % interval: {count(sampled[0].runs or 0, 'run')} of the "
            f"Monte Carlo (seed {args.seed}), where the exact solve was refused: "
            + "; ".join(f"{amount(f.choice.base_unit)}: {f.why}" for f in sampled) + ".",
            width=WIDTH), file=out)
    if best is None:
        print("No base unit lets the strategy play a spin with these settings.", file=out)
        return None
    least = max(playing, key=lambda f: f.profit.value)
    words = (f"Recommended for the live game: base unit {amount(best.choice.base_unit)}, the "
             f"best chance of the goal ({chance(best.goal.value)}); it loses "
             f"{amount(-best.profit.value)} a run on average.")
    if least is not best:
        words += (f" Base unit {amount(least.choice.base_unit)} loses least, "
                  f"{amount(-least.profit.value)} a run, with {chance(least.goal.value)} to win.")
    losing = all(f.profit.value < 0 for f in playing)
    words += (" Every base unit loses on average." if losing else "")
    print(textwrap.fill(words, width=WIDTH), file=out)
    return best


def best_unit_table(args: BestUnitSettings, units: list[float], estimates: dict[float, float],
                    out: TextIO) -> "tuple[float, dict[float, SimulatorOdds | None]]":
    """Every candidate with its estimate, that estimate's interval and the
    exact chance; returns the exact pick (first of the highest, as the
    search breaks ties) and every candidate's exact figures."""
    exact = {u: exact_or_none(u, args) for u in units if allowed(u, args)}
    chances = [odds.goal if (odds := exact.get(u)) else 0.0 for u in units]
    best = units[chances.index(max(chances))]
    shown = [estimates.get(u, 0.0) for u in units]
    estimate_pick = units[shown.index(max(shown))]
    rows: list[tuple[str, ...]] = [("Base unit", "Host's estimate", "95 % interval",
                                    "Exact chance", "")]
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
                     percent(odds.goal) if (odds := exact[unit]) else "too many states", mark))
    print(table(rows), file=out)
    if exact and best != estimate_pick:
        print(f"The exact chance picks {amount(best)} ({percent(max(chances))}); the estimate's "
              f"pick {amount(estimate_pick)} has {percent(chances[units.index(estimate_pick)])}.",
              file=out)
    return best, exact


def error_bars(figures: list[LiveFigures],
               value: Callable[[LiveFigures], Interval]) -> list[list[float]]:
    """matplotlib's yerr for the intervals of `value(f)`, in the plot's units."""
    return [[value(f).value - value(f).low for f in figures],
            [value(f).high - value(f).value for f in figures]]


def plot(args: BestUnitSettings, units: list[float],
         exact: "dict[float, SimulatorOdds | None]", estimates: dict[float, float],
         live: list[LiveFigures], path: str) -> str:
    """P(goal) against base unit above, the mean result a run below: the
    simulator run's exact figures with the host's estimates of its chance,
    and the live strategy's (95 % intervals where sampled)."""
    pyplot = plotting.pyplot()
    figure, (chances, results) = pyplot.subplots(2, 1, figsize=(8, 7.5), dpi=110, sharex=True,
                                                 height_ratios=(3, 2))
    solved = {u: odds for u, odds in exact.items() if odds}
    xs = [u for u in units if u in solved]
    chances.plot(xs, [100 * solved[u].goal for u in xs], "o-", color="#1f4e79",
                 label="simulator run (the host's estimate counts it), exact")
    shown = [u for u in xs if u in estimates]
    spreads = [estimate_interval(estimates[u]) for u in shown]
    chances.errorbar(shown, [estimates[u] for u in shown],
                     yerr=[[estimates[u] - 100 * i.low for u, i in zip(shown, spreads)],
                           [100 * i.high - estimates[u] for u, i in zip(shown, spreads)]],
                     fmt="o", color="#888888", capsize=3, markersize=4,
                     label=f"host's estimate ({count(RUNS, 'run')}), 95 % interval")
    sampled = [amount(f.choice.base_unit) for f in live if not f.exact]
    label = (f"live strategy ({count(args.starting_corners, 'starting corner')}, "
             f"coverage {args.coverage}), exact"
             + (f"; Monte Carlo at {', '.join(sampled)}, 95 % interval" if sampled else ""))
    chances.errorbar(units, [100 * f.goal.value for f in live],
                     yerr=[[100 * e for e in side] for side in error_bars(live, lambda f: f.goal)],
                     fmt="s--", color="#c62828", capsize=3, label=label)
    chances.set_ylim(0, 100)
    chances.set_ylabel("chance of reaching the goal (%)")
    chances.legend(loc="best", fontsize="small")
    results.plot(xs, [solved[u].final_balance - args.bankroll for u in xs], "o-",
                 color="#1f4e79", label="simulator run, exact")
    results.errorbar(units, [f.profit.value for f in live],
                     yerr=error_bars(live, lambda f: f.profit), fmt="s--", color="#c62828",
                     capsize=3, label="live strategy")
    results.axhline(0, color="#444444", linewidth=0.8)
    results.set_ylabel("mean result a run")
    results.set_xlabel("base unit")
    results.legend(loc="best", fontsize="small")
    for axes in (chances, results):
        axes.set_xscale("log")
        axes.grid(True, alpha=0.3)
    results.set_xticks(units, [amount(u) for u in units])
    results.minorticks_off()
    chances.set_title(textwrap.fill(
        f"Goal {amount(args.goal)} from {amount(args.bankroll)}, max loss "
        f"{amount(args.max_loss)}, corner maximum {amount(corner_maximum(args.straight_max))}: "
        f"the chance of the goal, and what a run loses on average", width=70))
    figure.tight_layout()
    written = plotting.save(figure, path)
    pyplot.close(figure)
    return written


def run(settings: BestUnitSettings, out: TextIO) -> None:
    best_unit(settings, out)
