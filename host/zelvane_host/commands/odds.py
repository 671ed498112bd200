"""The `odds` command: the live strategy's own odds first, in plain words,
then the host's estimate labelled for what it counts, and in a details
section the three models side by side."""
import random
import textwrap
from collections.abc import Callable
from dataclasses import dataclass
from typing import TYPE_CHECKING, Any, TextIO

from ..analysis.bold_play import Reference, reference
from ..analysis.estimates import RUNS, counted, estimate_interval, exact_or_none
from ..analysis.goal_spread import GoalSpread, goal_spread
from ..analysis.intervals import Interval
from ..analysis.live_figures import Choice, LiveFigures, corner_maximum, figures_of
from ..analysis.live_odds import load as load_live_model
from ..render import as_json
from ..render.live import plain_words
from ..render.odds_plot import plot
from ..render.reference import reference_words
from ..settings import OddsSettings
from ..table.table import seconds_per_spin
from ..utils import modules, plotting
from ..utils.progress import LONG, Progress
from ..utils.wording import WIDTH, amount, between, count, mean_spins, percent, table

if TYPE_CHECKING:
    from ..analysis.exact_odds import SimulatorOdds


def host_estimate(zelvane: Any, base_unit: float, args: OddsSettings, progress: Progress) -> Any:
    with counted(zelvane, "Zelvane_Simulator", progress):
        return zelvane.Zelvane_Percentage(base_unit, args.bankroll, args.goal, args.max_loss,
                                          args.username, True)


def settings_words(args: OddsSettings) -> str:
    return (f"a bankroll of {amount(args.bankroll)}, goal {amount(args.goal)}, max loss "
            f"{amount(args.max_loss)}, base unit {amount(args.base_unit)}, "
            f"{count(args.starting_corners, 'starting corner')}, coverage {args.coverage}, "
            f"corner maximum {amount(corner_maximum(args.straight_max))}")


def host_estimate_words(estimate: float, args: OddsSettings) -> str:
    """The host function's figure, as the module gives it, named for what it counts."""
    return (f"The host's estimate (Zelvane_Percentage): the goal of {amount(args.goal)} reached "
            f"in {estimate} % of {count(RUNS, 'run')}, a count over the simulator's fixed "
            f"layout, not the game the strategy plays.")


def mean_cell(interval: Interval, exact: bool, show: Callable[[float], str]) -> str:
    return "exact" if exact else f"{show(interval.low)} to {show(interval.high)}"


@dataclass(frozen=True)
class OddsResult:
    """What the command works out, each figure with its method: the live
    strategy's (exact, or sampled with its intervals), the host's estimate
    with its interval, and the exact odds of the simulator run it counts."""
    settings: OddsSettings
    live: LiveFigures
    estimate: float                 # the host's estimate: a percentage of RUNS runs
    estimate_interval: Interval
    exact: "SimulatorOdds | None"   # None where its chain is beyond the solver
    reference: Reference            # bold play, for comparison
    spread: GoalSpread | None       # the goal table and final balances, where solved exactly


def compute(args: OddsSettings) -> OddsResult:
    zelvane = modules.load("Zelvane", ("Zelvane_Percentage", "Zelvane_Simulator"))
    load_live_model()  # before the estimate's runs, so that a missing model is told at once
    live = figures_of([Choice.of(args)], args.live_runs, args.seed, args.exact_memory)[0]
    random.seed(args.seed)
    with Progress("simulations", RUNS, announce_over=LONG) as progress:
        estimate = host_estimate(zelvane, args.base_unit, args, progress)
    return OddsResult(args, live, estimate, estimate_interval(estimate),
                      exact_or_none(args.base_unit, args),
                      reference(args.bankroll, args.goal, args.max_loss, args.straight_max),
                      exact_spread(Choice.of(args), args.exact_memory) if live.exact else None)


def exact_spread(choice: Choice, memory_gb: float) -> GoalSpread | None:
    """The goal table and the final balance's spread; none where their
    solve, which asks more of it than the figures, is refused."""
    try:
        return goal_spread(choice, memory_gb)
    except ValueError:
        return None


def render(result: OddsResult, out: TextIO) -> None:
    args, live, estimate, exact = result.settings, result.live, result.estimate, result.exact
    print(textwrap.fill(f"The live strategy from {settings_words(args)}:", width=WIDTH),
          file=out)
    print("\n".join(plain_words(live, seconds_per_spin())), file=out)
    print(reference_words(result.reference), file=out)
    print("", file=out)
    print(textwrap.fill(host_estimate_words(estimate, args), width=WIDTH,
                        subsequent_indent="  "), file=out)
    print("", file=out)
    print("Details", file=out)
    print("", file=out)
    print(table([
        ("", "Goal reached", "95 % interval", "Mean spins", "Mean final profit"),
        ("Live strategy", percent(live.goal.value), mean_cell(live.goal, live.exact, percent),
         mean_spins(live.spins.value), amount(live.profit.value)),
        ("Simulator run, exact", *((percent(exact.goal), "exact", mean_spins(exact.spins),
                                    amount(exact.final_balance - args.bankroll)) if exact
                                   else ("too many states to solve", "", "", ""))),
        ("Host's estimate", f"{estimate:.2f} %", between(result.estimate_interval), "", ""),
    ]), file=out)
    print("", file=out)
    live_source = (f"solved without sampling over its {count(live.states or 0, 'state')}"
                   if live.exact else
                   f"over {count(live.runs or 0, 'run')} of a model of its money rules (seed "
                   f"{args.seed}), as the exact solve was refused: {live.why}")
    for line in (
            f"Live strategy: the corners and splits the live run plays "
            f"({count(args.starting_corners, 'starting corner')}, coverage {args.coverage}, "
            f"corner maximum {amount(corner_maximum(args.straight_max))}), its progression "
            f"and stops, {live_source}.",
            "Simulator run, exact: the chance of the simulator's run that the host's estimate "
            "counts, solved without "
            + (f"sampling over its {count(exact.states, 'state')}." if exact else
               "sampling; these settings give it more states than are solved here."),
            f"Host's estimate: Zelvane_Percentage, a count over {count(RUNS, 'run')} of the "
            "simulator's fixed layout (0, 13 to 18 and 19 to 36, the stake doubled after a "
            "loss); not the game the live run plays."):
        print(textwrap.fill(line, width=WIDTH, subsequent_indent="  "), file=out)
    print("", file=out)
    print("Live strategy, " + ("exact:" if live.exact else "each with its 95 % interval:"),
          file=out)
    for label, share in (("reaches the goal", live.goal), ("stops at the loss floor",
                                                           live.loss_floor),
                         ("stops at the table limit", live.table_limit),
                         ("ends level (Tied)", live.tied)):
        if share is live.tied and not share.value:
            continue
        spread = "" if live.exact else f"   ({between(share)})"
        print(f"  {label:<26}{percent(share.value):>9}{spread}", file=out)
    for label, mean, sd, show in (("mean spins", live.spins, live.spins_sd, mean_spins),
                                  ("mean final profit", live.profit, live.profit_sd, amount)):
        spread = (f"   (sd {show(sd)})" if live.exact else
                  f"   ({show(mean.low)} to {show(mean.high)}; sd {show(sd)})")
        print(f"  {label:<26}{show(mean.value):>9}{spread}", file=out)
    print(f"  {'mean result a spin':<26}{amount(live.per_spin):>9}   "
          f"(the mean final profit over the mean spins)", file=out)
    if result.spread is not None:
        goals_and_spread(args, result.spread, out)
    elif args.plot:
        print("No plot: the goal curve and the spread are drawn from the exact solve alone, "
              "which was refused.", file=out)


def goals_and_spread(args: OddsSettings, spread: GoalSpread, out: TextIO) -> None:
    """The chance of lower goals and the final balance's spread, both exact."""
    print("", file=out)
    print(textwrap.fill("Live strategy, exact, by goal (one solve: a run aiming higher plays "
                        "the same until it reaches a lower goal):", width=WIDTH), file=out)
    for goal, share in spread.goals:
        if goal == args.goal:
            continue
        print(f"  goal {amount(goal):>10}{percent(share):>10}", file=out)
    print(f"  goal {amount(args.goal):>10}{percent(spread.curve[-1][1]):>10}   (the goal set)",
          file=out)
    print(textwrap.fill("Final balance, exact: " + ", ".join(
        f"{q}th percentile {amount(b)}" for q, b in spread.percentiles.items())
        + f"; {percent(spread.above_bankroll)} of runs end above the bankroll.", width=WIDTH,
        subsequent_indent="  "), file=out)
    if args.plot:
        print(plotting.wrote(plot(args, spread, args.plot)), file=out)


def odds(args: OddsSettings, out: TextIO) -> OddsResult:
    result = compute(args)
    render(result, out)
    return result


def run(settings: OddsSettings, out: TextIO) -> None:
    if settings.json:
        as_json.render("odds", compute(settings), out)
    else:
        odds(settings, out)
