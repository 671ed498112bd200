"""`odds --plot`: the live strategy's exact chance of every goal up to the
one set, that goal marked, and the exact spread of its final balance by
ending."""
import textwrap

from ..analysis.goal_spread import GoalSpread
from ..analysis.live_figures import corner_maximum
from ..settings import OddsSettings
from ..utils import plotting
from ..utils.wording import amount, count

ENDINGS = (("goal", "reaches the goal", "#2e7d32"), ("loss_floor", "stops at the loss floor",
                                                     "#c62828"),
           ("table_limit", "stops at the table limit", "#ef6c00"),
           ("tied", "ends level (Tied)", "#757575"))
BINS = 60


def plot(args: OddsSettings, spread: GoalSpread, path: str) -> str:
    """Writes the goal curve and the final balance's spread to `path`; the
    file's name."""
    pyplot = plotting.pyplot()
    by_ending = spread.by_ending
    figure, (goals, balances) = pyplot.subplots(2, 1, figsize=(8.5, 8), dpi=110,
                                                height_ratios=(1, 1))
    xs = [0.0] + [g for g, _ in spread.curve]
    ys = [100.0] + [100 * p for _, p in spread.curve]
    # The chance of a goal holds from just above the goal before it.
    goals.step(xs, ys, where="pre", color="#1f4e79", label="chance of reaching the goal, exact")
    asked = spread.curve[-1][1]
    goals.plot([args.goal], [100 * asked], "o", color="black", markersize=7,
               label=f"the goal set, {amount(args.goal)}: {100 * asked:.2f} %")
    goals.axvline(args.goal, color="black", linewidth=0.8, linestyle=":")
    goals.set_xlim(0, args.goal * 1.03)
    goals.set_ylim(0, 102)
    goals.set_xlabel("goal (profit at which the run stops)")
    goals.set_ylabel("chance of reaching it (%)")
    goals.grid(True, alpha=0.3)
    goals.legend(loc="upper right", fontsize="small")

    everything = [b for pairs in by_ending.values() for b, _ in pairs]
    low, high = min(everything), max(everything)
    width = max((high - low) / BINS, 0.01)
    bottom: list[float] | None = None
    for key, label, colour in ENDINGS:
        pairs = by_ending.get(key, [])
        if not pairs:
            continue
        heights = [0.0] * (BINS + 1)
        for balance, chance in pairs:
            heights[min(BINS, int((balance - low) / width))] += 100 * chance
        lefts = [low + i * width for i in range(BINS + 1)]
        balances.bar(lefts, heights, width=width, align="edge", color=colour, alpha=0.85,
                     bottom=bottom, label=label)
        bottom = heights if bottom is None else [a + b for a, b in zip(bottom, heights)]
    balances.axvline(args.bankroll, color="black", linewidth=0.8,
                     label=f"the bankroll, {amount(args.bankroll)}: "
                           f"{100 * spread.above_bankroll:.2f} % end above it")
    words = ", ".join(f"{q}th" for q in spread.percentiles)
    values = ", ".join(amount(b) for b in spread.percentiles.values())
    for i, balance in enumerate(spread.percentiles.values()):
        balances.axvline(balance, color="#444444", linewidth=0.9, linestyle="--",
                         label=f"{words} percentiles: {values}" if i == 0 else None)
    balances.set_ylim(0, 1.12 * max(bottom or [1.0]))
    balances.set_xlabel("final balance")
    balances.set_ylabel(f"chance (%, in bins of {amount(width)})")
    balances.grid(True, alpha=0.3)
    balances.legend(loc="upper left", fontsize="small")
    goals.set_title(textwrap.fill(
        f"Zelvane live strategy, exact: bankroll {amount(args.bankroll)}, goal "
        f"{amount(args.goal)}, max loss {amount(args.max_loss)}, base unit "
        f"{amount(args.base_unit)}, {count(args.starting_corners, 'starting corner')}, "
        f"coverage {args.coverage}, corner maximum {amount(corner_maximum(args.straight_max))}",
        width=80), fontsize=10)
    figure.tight_layout()
    written = plotting.save(figure, path)
    pyplot.close(figure)
    return written
