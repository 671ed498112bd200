"""The `odds` command: the live strategy's own odds first, in plain words,
then the host's estimate labelled for what it counts, and in a details
section the three models side by side; its table parts serve `best-unit`
too."""
import random
import textwrap
from dataclasses import dataclass

from ..analysis import intervals
from ..analysis.estimates import RUNS, counted
from ..analysis.live_figures import Choice, corner_maximum
from ..analysis.live_odds import load as load_live_model
from ..utils import modules
from ..utils.progress import LONG, Progress
from ..utils.wording import amount, count
from .estimate import EstimateSettings
from .live_summary import WIDTH, live_figures, plain_words, seconds_per_spin

LIVE_RUNS = 10**6


@dataclass(frozen=True)
class OddsSettings(EstimateSettings):
    """The estimate's settings; the Monte Carlo, where it stands in for the
    exact solve, samples more runs."""
    live_runs: int = LIVE_RUNS
    plot: str = None


def percent(share):
    return f"{100 * share:.2f} %"


def between(interval, show=percent):
    return f"{show(interval.low)} to {show(interval.high)}"


def estimate_interval(value):
    """The host's estimate (a percentage of RUNS runs) with its Wilson interval."""
    return intervals.wilson(round(value * RUNS / 100), RUNS)


def table(rows, out):
    """Left-aligned columns, the first row the heading, a rule under it."""
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
    lines = ["  ".join(cell.ljust(w) for cell, w in zip(row, widths)).rstrip() for row in rows]
    lines.insert(1, "-" * len(max(lines, key=len)))
    print("\n".join(lines), file=out)


def host_estimate(zelvane, base_unit, args, progress):
    with counted(zelvane, "Zelvane_Simulator", progress):
        return zelvane.Zelvane_Percentage(base_unit, args.bankroll, args.goal, args.max_loss,
                                          args.username, True)


def settings_words(args):
    return (f"a bankroll of {amount(args.bankroll)}, goal {amount(args.goal)}, max loss "
            f"{amount(args.max_loss)}, base unit {amount(args.base_unit)}, "
            f"{count(args.starting_corners, 'starting corner')}, coverage {args.coverage}, "
            f"corner maximum {amount(corner_maximum(args.straight_max))}")


def host_estimate_words(estimate, args):
    """The host function's figure, as the module gives it, named for what it counts."""
    return (f"The host's estimate (Zelvane_Percentage): the goal of {amount(args.goal)} reached "
            f"in {estimate}% of {count(RUNS, 'run')}, a count over the simulator's fixed "
            f"layout, not the game the strategy plays.")


def mean_cell(interval, exact, show):
    return "exact" if exact else f"{show(interval.low)} to {show(interval.high)}"


def odds(args: OddsSettings, out):
    zelvane = modules.load("Zelvane", ("Zelvane_Percentage", "Zelvane_Simulator"))
    load_live_model()  # before the estimate's runs, so that a missing model is told at once
    live = live_figures([Choice.of(args)], args.live_runs, args.seed, args.exact_memory)[0]
    random.seed(args.seed)
    with Progress("simulations", RUNS, announce_over=LONG) as progress:
        estimate = host_estimate(zelvane, args.base_unit, args, progress)
    exact = exact_or_none(args.base_unit, args)
    print(textwrap.fill(f"The live strategy from {settings_words(args)}:", width=WIDTH),
          file=out)
    print("\n".join(plain_words(live, seconds_per_spin())), file=out)
    print("", file=out)
    print(textwrap.fill(host_estimate_words(estimate, args), width=WIDTH,
                        subsequent_indent="  "), file=out)
    print("", file=out)
    print("Details", file=out)
    print("", file=out)
    table([
        ("", "Goal reached", "95 % interval", "Mean spins", "Mean final profit"),
        ("Live strategy", percent(live.goal.value), mean_cell(live.goal, live.exact, percent),
         f"{live.spins.value:,.1f}", amount(live.profit.value)),
        ("Simulator run, exact", *((percent(exact.goal), "exact", f"{exact.spins:,.1f}",
                                    amount(exact.final_balance - args.bankroll)) if exact
                                   else ("too many states to solve", "", "", ""))),
        ("Host's estimate", f"{estimate:.2f} %", between(estimate_interval(estimate)), "", ""),
    ], out)
    print("", file=out)
    live_source = (f"solved without sampling over its {count(live.states, 'state')}"
                   if live.exact else
                   f"over {count(live.runs, 'run')} of a model of its money rules (seed "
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
    for label, mean, sd, show in (("mean spins", live.spins, live.spins_sd, spins_shown),
                                  ("mean final profit", live.profit, live.profit_sd, amount)):
        spread = (f"   (sd {show(sd)})" if live.exact else
                  f"   ({show(mean.low)} to {show(mean.high)}; sd {show(sd)})")
        print(f"  {label:<26}{show(mean.value):>9}{spread}", file=out)
    print(f"  {'mean result a spin':<26}{amount(live.per_spin):>9}   "
          f"(the mean final profit over the mean spins)", file=out)
    if live.exact:
        goals_and_spread(args, out)
    elif args.plot:
        print("No plot: the goal curve and the spread are drawn from the exact solve alone, "
              "which was refused.", file=out)
    return estimate, exact, live


def goals_and_spread(args, out):
    """The chance of lower goals and the final balance's spread, both exact."""
    from ..analysis.goal_spread import goal_spread
    try:
        spread = goal_spread(Choice.of(args), args.exact_memory)
    except ValueError:
        return
    print("", file=out)
    print(textwrap.fill("Live strategy, exact, by goal (one solve: a run aiming higher plays "
                        "the same until it reaches a lower goal):", width=WIDTH), file=out)
    for goal, share in spread.goals:
        if goal == args.goal:
            continue
        print(f"  goal {amount(goal):>10}{percent(share):>10}", file=out)
    print(f"  goal {amount(args.goal):>10}{percent(chance_of_asked(spread)):>10}   (the goal set)",
          file=out)
    print(textwrap.fill("Final balance, exact: " + ", ".join(
        f"{q}th percentile {amount(b)}" for q, b in spread.percentiles.items())
        + f"; {percent(spread.above_bankroll)} of runs end above the bankroll.", width=WIDTH,
        subsequent_indent="  "), file=out)
    if args.plot:
        from .odds_plot import plot
        print(f"Plot: {plot(args, spread, spread.by_ending, args.plot)}", file=out)


def chance_of_asked(spread):
    return spread.curve[-1][1]


def spins_shown(value):
    return f"{value:,.1f}"


def exact_or_none(base_unit, args):
    # Here, not at the top: scipy takes a while to load, and the other
    # commands never need it.
    from ..analysis.exact_odds import ChainTooLarge, simulator_odds
    try:
        return simulator_odds(base_unit, args.bankroll, args.goal, args.max_loss)
    except ChainTooLarge:
        return None


def run(settings: OddsSettings, out):
    odds(settings, out)
