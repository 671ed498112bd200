"""The `advise` command: every choice the player has (starting corners,
coverage and the table's base units) for the money settings and the table
maximum, each with the live strategy's figures, sorted by the player's
criterion with the best marked; on request a plot of chance against mean
result."""
import os
import textwrap
from dataclasses import dataclass

from ..analysis.live_figures import EXACT_MEMORY_GB, Choice, corner_maximum
from ..analysis.live_odds import load as load_live_model
from ..table.table import TableSettings
from ..utils.wording import amount, count
from .live_summary import WIDTH, live_figures
from .odds import table

STARTING_CORNERS = (1, 2, 3)
COVERAGES = (26, 28, 30)


@dataclass(frozen=True)
class Criterion:
    says: str        # how the sorted table names its order
    key: object      # LiveFigures -> a number, smallest best


# The player's choice of order, best first.
CRITERIA = {
    "goal": Criterion("the chance of the goal, highest first", lambda f: -f.goal.value),
    "floor": Criterion("the chance of the loss floor, lowest first",
                       lambda f: f.loss_floor.value),
    "loss": Criterion("the mean loss a run, smallest first", lambda f: -f.profit.value),
    "spin-loss": Criterion("the mean loss a spin, smallest first", lambda f: -f.per_spin),
    "spins": Criterion("the mean spins a run, fewest first", lambda f: f.spins.value),
}


@dataclass(frozen=True)
class AdviseSettings:
    seed: int = 7
    bankroll: float = 200
    goal: float = 50
    max_loss: float = 100
    straight_max: float = 100
    by: str = "goal"
    live_runs: int = 10**5
    exact_memory: float = EXACT_MEMORY_GB
    plot: str = None


def choices(args):
    """Every choice, by starting corners, then coverage, then base unit."""
    cap = corner_maximum(args.straight_max)
    return [Choice(unit, args.bankroll, args.goal, args.max_loss, corners, coverage, cap)
            for corners in STARTING_CORNERS for coverage in COVERAGES
            for unit in TableSettings().base_units]


def ranked(figures, by):
    """The choices that play, best first (ties in the order of `choices`),
    then those that cannot start."""
    playing = [f for f in figures if not f.choice.cannot_start()]
    return (sorted(playing, key=CRITERIA[by].key)
            + [f for f in figures if f.choice.cannot_start()])


def cell(f, interval, show):
    if f.exact:
        return show(interval.value)
    return f"{show(interval.value)} ±{show((interval.high - interval.low) / 2)}"


def points(value):
    return f"{100 * value:.2f}"


def advise(args: AdviseSettings, out):
    load_live_model()
    figures = live_figures(choices(args), args.live_runs, args.seed, args.exact_memory,
                           spread=False)
    order = ranked(figures, args.by)
    best = order[0] if not order[0].choice.cannot_start() else None
    print(textwrap.fill(
        f"Every choice of the live strategy for a bankroll of {amount(args.bankroll)}, goal "
        f"{amount(args.goal)}, max loss {amount(args.max_loss)} and corner maximum "
        f"{amount(corner_maximum(args.straight_max))}, sorted by {CRITERIA[args.by].says}:",
        width=WIDTH), file=out)
    print("", file=out)
    rows = [("", "Corners", "Coverage", "Base unit", "Goal %", "Loss floor %", "Table limit %",
             "Result a run", "A spin", "Spins", "Method")]
    for f in order:
        c = f.choice
        mark = "best" if f is best else ("no spin" if c.cannot_start() else "")
        rows.append((mark, str(c.starting_corners), str(c.coverage), amount(c.base_unit),
                     cell(f, f.goal, points), cell(f, f.loss_floor, points),
                     cell(f, f.table_limit, points), cell(f, f.profit, amount),
                     amount(f.per_spin), f"{f.spins.value:,.1f}",
                     "exact" if f.exact else "sampled"))
    table(rows, out)
    print("", file=out)
    for line in summary(args, figures, order, best):
        print(textwrap.fill(line, width=WIDTH), file=out)
    if args.plot:
        print(f"Plot: {plot(args, figures, best)}", file=out)
    return order


def summary(args, figures, order, best):
    playing = [f for f in order if not f.choice.cannot_start()]
    lines = []
    if best is None:
        return ["No choice lets the strategy play a spin with these settings."]
    c = best.choice
    lines.append(f"Best by {CRITERIA[args.by].says}: {count(c.starting_corners, 'starting corner')},"
                 f" coverage {c.coverage}, base unit {amount(c.base_unit)}.")
    worst = min(playing, key=lambda f: f.profit.value)
    least = max(playing, key=lambda f: f.profit.value)
    if all(f.profit.value < 0 for f in playing):
        lines.append(f"Every choice loses on average: from {amount(-least.profit.value)} a run "
                     f"to {amount(-worst.profit.value)} a run.")
    else:
        lines.append(f"The mean result a run goes from {amount(worst.profit.value)} to "
                     f"{amount(least.profit.value)}.")
    no_spin = len(order) - len(playing)
    if no_spin:
        lines.append(f"{count(no_spin, 'choice')} cannot play a spin (marked no spin): the first "
                     f"stake is over the max loss or its corner share over the table maximum.")
    lines.append("Goal, loss floor and table limit: the chance that a run ends there; result: "
                 "the final balance less the bankroll, on average, and over the mean spins a "
                 "spin.")
    sampled = [f for f in figures if not f.exact]
    exact = len(figures) - len(sampled)
    method = f"Method: exact for {count(exact, 'choice')}"
    if sampled:
        method += (f"; sampled for {count(len(sampled), 'choice')} (± its 95 % interval, "
                   f"{count(sampled[0].runs, 'run')} of the Monte Carlo, seed {args.seed}), "
                   f"where the exact solve was refused, for example: {sampled[0].why}")
    lines.append(method + ".")
    return lines


MARKERS = {1: "o", 2: "s", 3: "^"}
COLOURS = {26: "#1f77b4", 28: "#2ca02c", 30: "#d62728"}


def plot(args, figures, best):
    """The chance of the goal against the mean result a run, one point per
    choice: colour the coverage, marker the starting corners."""
    import matplotlib
    matplotlib.use("Agg")
    from matplotlib import pyplot

    figure, axes = pyplot.subplots(figsize=(8.5, 6), dpi=110)
    for corners, marker in MARKERS.items():
        for coverage, colour in COLOURS.items():
            group = [f for f in figures if f.choice.starting_corners == corners
                     and f.choice.coverage == coverage]
            axes.scatter([f.profit.value for f in group], [100 * f.goal.value for f in group],
                         marker=marker, color=colour, s=36, alpha=0.85,
                         label=f"{count(corners, 'corner')}, coverage {coverage}")
    # One label per base unit and coverage: the starting corners change
    # little, so their points lie together.
    for coverage in COLOURS:
        for unit in TableSettings().base_units:
            group = [f for f in figures if f.choice.coverage == coverage
                     and f.choice.base_unit == unit]
            right = max(group, key=lambda f: f.profit.value)
            axes.annotate(amount(unit), (right.profit.value, 100 * right.goal.value),
                          textcoords="offset points", xytext=(6, -3), fontsize=7,
                          color="#444444")
    if best is not None:
        axes.scatter([best.profit.value], [100 * best.goal.value], s=220, facecolors="none",
                     edgecolors="black", linewidths=1.5, label=f"best by {args.by}")
    axes.axvline(0, color="#444444", linewidth=0.8)
    sampled = sum(not f.exact for f in figures)
    methods = (f"exact for {len(figures) - sampled}, Monte Carlo for {sampled}" if sampled
               else "all exact")
    axes.set_title(textwrap.fill(
        f"Zelvane live strategy: goal {amount(args.goal)} from {amount(args.bankroll)}, max loss "
        f"{amount(args.max_loss)}, corner maximum {amount(corner_maximum(args.straight_max))}; "
        f"{count(len(figures), 'choice')}, {methods}", width=75))
    axes.set_xlabel("mean result a run (left of 0: the choice loses on average); "
                    "labels: base unit")
    axes.set_ylabel("chance of reaching the goal (%)")
    axes.grid(True, alpha=0.3)
    axes.legend(loc="best", fontsize="x-small", ncol=2)
    figure.tight_layout()
    os.makedirs(os.path.dirname(os.path.abspath(path := args.plot)), exist_ok=True)
    figure.savefig(path)
    pyplot.close(figure)
    return path


def run(settings: AdviseSettings, out):
    advise(settings, out)
