"""The `odds` command, and the table and plot of `best-unit`: the host's
estimate beside the exact chance of the simulator's run it counts, and the
live strategy's own odds from the model of its money rules."""
import os
import random
import textwrap

from . import intervals, modules, rules
from .estimates import LONG, RUNS, allowed, counted
from .exact_odds import ChainTooLarge, simulator_odds
from .live_odds import live_odds
from .live_odds import load as load_live_model
from .progress import Progress
from .wording import amount, count

LIVE_RUNS = 10**6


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


def odds(args, out):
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
    try:
        return simulator_odds(base_unit, args.bankroll, args.goal, args.max_loss)
    except ChainTooLarge:
        return None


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
    return path
