"""The `odds` command: the host's estimate beside the exact chance of the
simulator's run it counts, and the live strategy's own odds from the model
of its money rules; its table parts serve `best-unit` too."""
import random
import textwrap
from dataclasses import dataclass

from ..analysis import intervals, rules
from ..analysis.estimates import RUNS, counted
from ..analysis.live_odds import live_odds
from ..analysis.live_odds import load as load_live_model
from ..utils import modules
from ..utils.progress import LONG, Progress
from ..utils.wording import amount, count

LIVE_RUNS = 10**6


@dataclass(frozen=True)
class OddsSettings:
    seed: int = 7
    base_unit: float = 1
    bankroll: float = 200
    goal: float = 50
    max_loss: float = 100
    starting_corners: int = 1
    coverage: int = 30
    straight_max: float = 100
    live_runs: int = LIVE_RUNS
    username: str = "player"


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


def live_figures(args, base_unit, progress=None):
    return live_odds(base_unit, args.bankroll, args.goal, args.max_loss, args.starting_corners,
                     args.coverage, corner_maximum(args), runs=args.live_runs, seed=args.seed,
                     progress=progress)


def corner_maximum(args):
    # As the table reports it: a whole amount as an int.
    value = rules.CORNER_MULTIPLE * args.straight_max
    return int(value) if float(value).is_integer() else value


def odds(args: OddsSettings, out):
    zelvane = modules.load("Zelvane", ("Zelvane_Percentage", "Zelvane_Simulator"))
    load_live_model()  # before the estimate's runs, so that a missing model is told at once
    random.seed(args.seed)
    with Progress("simulations", RUNS, announce_over=LONG) as progress:
        estimate = host_estimate(zelvane, args.base_unit, args, progress)
    exact = exact_or_none(args.base_unit, args)
    with Progress("live model runs", args.live_runs, announce_over=LONG) as progress:
        live = live_figures(args, args.base_unit, progress)
    print(f"Chance of reaching the goal of {amount(args.goal)} from a bankroll of "
          f"{amount(args.bankroll)}, max loss {amount(args.max_loss)}, base unit "
          f"{amount(args.base_unit)}", file=out)
    print("", file=out)
    table([
        ("", "Goal reached", "95 % interval", "Mean spins", "Mean final profit"),
        ("Host's estimate", f"{estimate:.2f} %", between(estimate_interval(estimate)), "", ""),
        ("Simulator run, exact", *((percent(exact.goal), "exact", f"{exact.spins:,.1f}",
                                    amount(exact.final_balance - args.bankroll)) if exact
                                   else ("too many states to solve", "", "", ""))),
        ("Live strategy", percent(live.goal.value), between(live.goal),
         f"{live.spins.value:,.1f}", amount(live.profit.value)),
    ], out)
    print("", file=out)
    for line in (
            f"Host's estimate: Zelvane_Percentage, a count over {count(RUNS, 'run')} of the "
            "simulator's fixed layout (0, 13 to 18 and 19 to 36, the stake doubled after a "
            "loss); not the game the live run plays.",
            "Simulator run, exact: the chance of that same simulator run, solved without "
            + (f"sampling over its {count(exact.states, 'state')}." if exact else
               "sampling; these settings give it more states than are solved here."),
            f"Live strategy: the corners and splits the live run plays "
            f"({count(args.starting_corners, 'starting corner')}, coverage {args.coverage}, "
            f"corner maximum {amount(corner_maximum(args))}), its progression and stops, "
            f"over {count(live.runs, 'run')} of a model of its money rules (seed {args.seed})."):
        print(textwrap.fill(line, width=88, subsequent_indent="  "), file=out)
    print("", file=out)
    print("Live strategy, each with its 95 % interval:", file=out)
    for label, share in (("reaches the goal", live.goal), ("stops at the loss floor",
                                                           live.loss_floor),
                         ("stops at the table limit", live.table_limit)):
        print(f"  {label:<26}{percent(share.value):>9}   ({between(share)})", file=out)
    if live.tied.value:
        print(f"  {'ends level (Tied)':<26}{percent(live.tied.value):>9}   "
              f"({between(live.tied)})", file=out)
    print(f"  {'mean spins':<26}{live.spins.value:>9,.1f}   "
          f"({live.spins.low:,.1f} to {live.spins.high:,.1f})", file=out)
    print(f"  {'mean final profit':<26}{amount(live.profit.value):>9}   "
          f"({amount(live.profit.low)} to {amount(live.profit.high)})", file=out)
    return estimate, exact, live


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
