"""The `advise` command: every choice the player has (starting corners,
coverage and the table's base units) for the money settings and the table
maximum, each with the live strategy's figures, sorted by the player's
criterion with the best marked; on request a plot of chance against mean
result."""
import dataclasses
import textwrap
from dataclasses import dataclass
from typing import TextIO

from ..analysis import rules
from ..analysis.advice import CRITERIA, choices, ranked
from ..analysis.bold_play import Reference, reference
from ..analysis.live_figures import LiveFigures, corner_maximum, figures_of
from ..analysis.live_odds import load as load_live_model
from ..render import as_json
from ..render.live import ENDINGS_WORDS, FIGURE_HEADINGS, figure_cells
from ..render.reference import reference_words
from ..settings import AdviseSettings
from ..table.table import TableSettings
from ..utils import plotting
from ..utils.labels import merge_close
from ..utils.wording import WIDTH, amount, count, table


@dataclass(frozen=True)
class AdviseResult:
    """Every choice's live figures, each with its method and intervals,
    ranked best first, the best, if any choice plays, bold play's
    reference, and the plot written, if one was asked for."""
    settings: AdviseSettings
    order: list[LiveFigures]
    best: LiveFigures | None
    reference: Reference
    plot: str | None = None


def compute(args: AdviseSettings) -> AdviseResult:
    load_live_model()
    order = ranked(figures_of(choices(args), args.live_runs, args.seed, args.exact_memory,
                              spread=False), args.by)
    best = order[0] if not order[0].choice.cannot_start() else None
    result = AdviseResult(args, order, best,
                          reference(args.bankroll, args.goal, args.max_loss, args.straight_max))
    if args.plot:
        result = dataclasses.replace(result, plot=plot(args, order, best, args.plot))
    return result


def render(result: AdviseResult, out: TextIO) -> None:
    """The table and its summary, and where the plot went."""
    args, order, best = result.settings, result.order, result.best
    figures = order
    print(textwrap.fill(
        f"Every choice of the live strategy for a bankroll of {amount(args.bankroll)}, goal "
        f"{amount(args.goal)}, max loss {amount(args.max_loss)} and corner maximum "
        f"{amount(corner_maximum(args.straight_max))}, sorted by {CRITERIA[args.by].says}:",
        width=WIDTH), file=out)
    print("", file=out)
    rows: list[tuple[str, ...]] = [("", "Corners", "Coverage", "Base unit", *FIGURE_HEADINGS)]
    for f in order:
        c = f.choice
        mark = "best" if f is best else ("no spin" if c.cannot_start() else "")
        rows.append((mark, str(c.starting_corners), str(c.coverage), amount(c.base_unit),
                     *figure_cells(f)))
    print(table(rows), file=out)
    print("", file=out)
    for line in summary(args, figures, order, best):
        print(textwrap.fill(line, width=WIDTH), file=out)
    print("", file=out)
    print(reference_words(result.reference), file=out)
    if result.plot:
        print(plotting.wrote(result.plot), file=out)


def advise(args: AdviseSettings, out: TextIO) -> list[LiveFigures]:
    result = compute(args)
    render(result, out)
    return result.order


def summary(args: AdviseSettings, figures: list[LiveFigures], order: list[LiveFigures],
            best: LiveFigures | None) -> list[str]:
    playing = [f for f in order if not f.choice.cannot_start()]
    lines = []
    if best is None:
        return ["No choice lets the strategy play a spin with these settings."]
    c = best.choice
    lines.append(f"Best by {CRITERIA[args.by].says}: "
                 f"{count(c.starting_corners, 'starting corner')}, coverage {c.coverage}, "
                 f"base unit {amount(c.base_unit)}.")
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
        lines.append(f"{count(no_spin, 'choice')} cannot play a spin (marked no spin, a dash for "
                     f"each figure): the first stake is over the max loss or its corner share over "
                     f"the table maximum.")
    lines.append(f"{ENDINGS_WORDS}; result: the final balance less the bankroll, on average, "
                 "and over the mean spins a spin.")
    sampled = [f for f in figures if not f.exact]
    exact = len(figures) - len(sampled)
    method = f"Method: exact for {count(exact, 'choice')}"
    if sampled:
        method += (f"; sampled for {count(len(sampled), 'choice')} (± its 95 % interval, "
                   f"{count(sampled[0].runs or 0, 'run')} of the Monte Carlo, seed {args.seed}), "
                   f"where the exact solve was refused, for example: {sampled[0].why}")
    lines.append(method + ".")
    return lines


# By starting corners and by coverage, in the order of the rules' lists.
MARKERS = ("o", "s", "^")
COLOURS = ("#1f77b4", "#2ca02c", "#d62728")


def plot(args: AdviseSettings, figures: list[LiveFigures], best: LiveFigures | None,
         path: str) -> str:
    """The chance of the goal against the mean result a run, one point per
    choice that plays (one that cannot has no figures to place): colour the
    coverage, marker the starting corners."""
    left_out = sum(1 for f in figures if f.choice.cannot_start())
    figures = [f for f in figures if not f.choice.cannot_start()]
    pyplot = plotting.pyplot()
    figure, axes = pyplot.subplots(figsize=(8.5, 6), dpi=110)
    colours = dict(zip(rules.COVERAGES, COLOURS))
    for corners, marker in zip(rules.STARTING_COUNTS, MARKERS):
        for coverage, colour in colours.items():
            group = [f for f in figures if f.choice.starting_corners == corners
                     and f.choice.coverage == coverage]
            axes.scatter([f.profit.value for f in group], [100 * f.goal.value for f in group],
                         marker=marker, color=colour, s=36, alpha=0.85,
                         label=f"{count(corners, 'corner')}, coverage {coverage}")
    # One label per base unit and coverage: the starting corners change
    # little, so their points lie together; coverages whose points coincide
    # too share one label.
    labels: list[tuple[str, float, float]] = []
    for coverage in colours:
        for unit in TableSettings().base_units:
            group = [f for f in figures if f.choice.coverage == coverage
                     and f.choice.base_unit == unit]
            if group:
                right = max(group, key=lambda f: f.profit.value)
                labels.append((amount(unit), right.profit.value, 100 * right.goal.value))
    xs, ys = [x for _, x, _ in labels] or [0.0], [y for _, _, y in labels] or [0.0]
    for text, x, y in merge_close(labels, max(xs) - min(xs) or 1, max(ys) - min(ys) or 1):
        axes.annotate(text, (x, y), textcoords="offset points", xytext=(6, -3), fontsize=7,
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
        f"{count(len(figures), 'choice')}, {methods}"
        + (f"; {count(left_out, 'choice')} that cannot play a spin left out" if left_out else ""),
        width=75))
    axes.set_xlabel("mean result a run (left of 0: the choice loses on average); "
                    "labels: base unit")
    axes.set_ylabel("chance of reaching the goal (%)")
    axes.grid(True, alpha=0.3)
    axes.legend(loc="best", fontsize="x-small", ncol=2)
    figure.tight_layout()
    written = plotting.save(figure, path)
    pyplot.close(figure)
    return written


def run(settings: AdviseSettings, out: TextIO) -> None:
    if settings.json:
        as_json.render("advise", compute(settings), out)
    else:
        advise(settings, out)
