"""The `best-unit` command: the live strategy's figures for every base unit
the table offers and a recommendation for the live game; then the strategy
module's base-unit search, every candidate's estimate beside its exact
chance, and on request a plot of both games."""
import dataclasses
import random
import tempfile
import textwrap
from collections.abc import Callable
from dataclasses import dataclass
from typing import TYPE_CHECKING, TextIO

from ..analysis.estimates import RUNS, allowed, counted, estimate_interval, exact_or_none, recorded
from ..analysis.intervals import Interval
from ..analysis.live_figures import Choice, LiveFigures, corner_maximum, figures_of
from ..analysis.live_odds import load as load_live_model
from ..render import as_json
from ..render.live import ENDINGS_WORDS, FIGURE_HEADINGS, figure_cells
from ..services.session import HostSession
from ..settings import BestUnitSettings
from ..table.table import TableSettings
from ..utils import modules, plotting
from ..utils.progress import LONG, Progress
from ..utils.wording import (
    DASH,
    WIDTH,
    amount,
    between,
    chance,
    count,
    percent,
    table,
)

if TYPE_CHECKING:
    from ..analysis.exact_odds import SimulatorOdds


@dataclass(frozen=True)
class Candidate:
    """One base unit in the host's search: its estimate as the search got
    it (a percentage of RUNS runs) with that share's interval, and the exact
    odds of the simulator run it counts; none of them for a base unit the
    search does not estimate."""
    base_unit: float
    estimated: bool
    percent: float | None
    chance: Interval | None
    exact: "SimulatorOdds | None"


@dataclass(frozen=True)
class Search:
    """Zelvane_Optimal_Base_Unit's answer, every candidate, and the picks:
    the estimate's, and the exact chance's (first of the highest, as the
    search breaks ties)."""
    base_unit: float
    percent: float
    candidates: list[Candidate]
    estimate_pick: float
    exact_pick: float


@dataclass(frozen=True)
class BestUnitResult:
    settings: BestUnitSettings
    live: list[LiveFigures]           # the live strategy at each base unit
    recommended: LiveFigures | None   # for the live game; None where none plays
    search: Search
    plot: str | None = None


def recommended(live: list[LiveFigures]) -> LiveFigures | None:
    """The base unit with the best chance of the goal among those that play."""
    return max((f for f in live if not f.choice.cannot_start()), key=lambda f: f.goal.value,
               default=None)


def live_figures(args: BestUnitSettings) -> list[LiveFigures]:
    load_live_model()  # before the search's runs, so that a missing model is told at once
    return figures_of([Choice.of(args, base_unit=u) for u in table_of(args).base_units],
                      args.live_runs, args.seed, args.exact_memory, spread=False)


def table_of(args: BestUnitSettings) -> TableSettings:
    return TableSettings(casino=args.casino, table=args.table, currency=args.currency,
                         seed=args.seed)


def search(args: BestUnitSettings) -> Search:
    zelvane = modules.load("Zelvane", ("Zelvane_Optimal_Base_Unit", "Zelvane_Simulator"))
    settings = table_of(args)
    units = list(settings.base_units)
    estimated = [u for u in units if allowed(u, args)]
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
    candidates = [Candidate(u, True, each[u], estimate_interval(each[u]), exact_or_none(u, args))
                  if u in estimated else Candidate(u, False, None, None, None) for u in units]
    chances = [c.exact.goal if c.exact else 0.0 for c in candidates]
    shown = [each.get(u, 0.0) for u in units]
    return Search(unit, percent_, candidates, units[shown.index(max(shown))],
                  units[chances.index(max(chances))])


def best_unit(args: BestUnitSettings, out: TextIO) -> BestUnitResult:
    """The live table is shown before the search starts, as it can take
    minutes; with --json, the one document once all is known."""
    live = live_figures(args)
    if not args.json:
        live_table(args, live, out)
        print("", file=out)
        out.flush()
    result = BestUnitResult(args, live, recommended(live), search(args))
    if args.plot:
        result = dataclasses.replace(result, plot=plot(args, result, args.plot))
    if args.json:
        as_json.render("best-unit", result, out)
    else:
        render_search(result, out)
    return result


def render_search(result: BestUnitResult, out: TextIO) -> None:
    args, found = result.settings, result.search
    print("The host's search (Zelvane_Optimal_Base_Unit), a count over the simulator's fixed\n"
          "layout, not the game the strategy plays:", file=out)
    units = ", ".join(amount(c.base_unit) for c in found.candidates)
    print(f"Best base unit of {units}: {amount(found.base_unit)}, reaching the goal in "
          f"{found.percent} % of runs", file=out)
    if not any(c.estimated for c in found.candidates):
        print("  no base unit was estimated: each is more than the goal, the bankroll "
              "or the max loss", file=out)
    print("", file=out)
    best_unit_table(found, out)
    print("", file=out)
    print(textwrap.fill(
        f"The search draws every candidate's {count(RUNS, 'run')} one after another from one "
        f"generator, seeded once ({args.seed}), so a candidate's estimate here is not the one "
        f"`estimate --seed {args.seed}` gives for that base unit alone: each candidate starts "
        f"where the one before it left the generator.", width=WIDTH), file=out)
    if result.plot:
        print(plotting.wrote(result.plot), file=out)


def live_table(args: BestUnitSettings, live: list[LiveFigures],
               out: TextIO) -> LiveFigures | None:
    """Every candidate's live figures, and the base unit they recommend."""
    print(textwrap.fill(
        f"The live strategy for each base unit ({count(args.starting_corners, 'starting corner')}"
        f", coverage {args.coverage}, corner maximum {amount(corner_maximum(args.straight_max))};"
        f" bankroll {amount(args.bankroll)}, goal {amount(args.goal)}, max loss "
        f"{amount(args.max_loss)}):", width=WIDTH), file=out)
    print("", file=out)
    rows: list[tuple[str, ...]] = [("Base unit", *FIGURE_HEADINGS, "")]
    playing = [f for f in live if not f.choice.cannot_start()]
    best = recommended(live)
    for f in live:
        mark = "recommended" if f is best else ("cannot start" if f not in playing else "")
        rows.append((amount(f.choice.base_unit), *figure_cells(f), mark))
    print(table(rows), file=out)
    print("", file=out)
    print(textwrap.fill(
        f"{ENDINGS_WORDS}; result: the final balance less the bankroll, on average; spins: the "
        "mean spins a run.", width=WIDTH),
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


def best_unit_table(found: Search, out: TextIO) -> None:
    """Every candidate with its estimate, that estimate's interval and the
    exact chance, the picks marked."""
    best, estimate_pick = found.exact_pick, found.estimate_pick
    rows: list[tuple[str, ...]] = [("Base unit", "Host's estimate", "95 % interval",
                                    "Exact chance", "")]
    for c in found.candidates:
        unit = c.base_unit
        if c.percent is None or c.chance is None:
            rows.append((amount(unit), DASH, "", DASH, "not estimated: more than the goal, "
                                                       "bankroll or max loss"))
            continue
        mark = "exact pick" if unit == best and best != estimate_pick else ""
        if unit == estimate_pick:
            mark = "estimate's pick" + (" and exact pick" if unit == best else "")
        rows.append((amount(unit), f"{c.percent:.2f} %", between(c.chance),
                     percent(c.exact.goal) if c.exact else "too many states", mark))
    print(table(rows), file=out)
    chances = {c.base_unit: c.exact.goal if c.exact else 0.0 for c in found.candidates}
    if any(c.estimated for c in found.candidates) and best != estimate_pick:
        print(f"The exact chance picks {amount(best)} ({percent(chances[best])}); the estimate's "
              f"pick {amount(estimate_pick)} has {percent(chances[estimate_pick])}.", file=out)


def error_bars(figures: list[LiveFigures],
               value: Callable[[LiveFigures], Interval]) -> list[list[float]]:
    """matplotlib's yerr for the intervals of `value(f)`, in the plot's units."""
    return [[value(f).value - value(f).low for f in figures],
            [value(f).high - value(f).value for f in figures]]


def plot(args: BestUnitSettings, result: BestUnitResult, path: str) -> str:
    """P(goal) against base unit above, the mean result a run below: the
    simulator run's exact figures with the host's estimates of its chance,
    and the live strategy's (95 % intervals where sampled)."""
    live = result.live
    units = [c.base_unit for c in result.search.candidates]
    exact = {c.base_unit: c.exact for c in result.search.candidates if c.estimated}
    estimates = {c.base_unit: c.percent for c in result.search.candidates
                 if c.percent is not None}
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
