"""What the commands say about the live strategy's figures: first in plain
words (its chances, its mean result, how long a run lasts, and which method
gave them), the model's own terms in a details section."""
import textwrap
from collections.abc import Callable

from ..analysis.forecast import LONG_RUN_HOURS, Forecast
from ..analysis.intervals import Interval
from ..analysis.live_figures import LiveFigures
from ..analysis.spin_time import WATCHED_ROUNDS, run_seconds
from ..utils.progress import duration
from ..utils.wording import DASH, WIDTH, about, amount, chance, count, mean_spins, points


# A table's column for each of LiveFigures' endings, in their order.
ENDING_HEADINGS = ("Goal %", "Loss floor %", "Table limit %", "Tied %")


def spread_cell(f: LiveFigures, interval: Interval, show: Callable[[float], str]) -> str:
    """A figure in a table's cell, with its 95 % half interval where it is sampled."""
    if f.exact:
        return show(interval.value)
    return f"{show(interval.value)} ±{show((interval.high - interval.low) / 2)}"


def figure_cells(f: LiveFigures) -> tuple[str, ...]:
    """A choice's row in a table of live figures: the chance of each ending,
    the mean result a run and a spin, the mean spins and the method; a
    choice that cannot play a spin has no figures, a dash in every cell."""
    if f.choice.cannot_start():
        return (DASH,) * (len(ENDING_HEADINGS) + 4)
    return (*(spread_cell(f, share, points) for share in f.endings()),
            spread_cell(f, f.profit, amount), amount(f.per_spin), mean_spins(f.spins.value),
            "exact" if f.exact else "sampled")


FIGURE_HEADINGS = (*ENDING_HEADINGS, "Result a run", "A spin", "Spins", "Method")
# What the ending columns mean, said under every such table.
ENDINGS_WORDS = ("Goal, loss floor, table limit and tied: the chance that a run ends there, "
                 "together 100 % (tied: it stops with the balance it started with)")


def result_words(mean: float, per_spin: float) -> str:
    """'on average you lose 9.26 a run (0.27 a spin)'"""
    verb = "lose" if mean < 0 else "win"
    if amount(abs(mean)) == "0.00":
        return "on average you neither win nor lose"
    spin = (f"{amount(abs(per_spin))} a spin" if abs(per_spin) >= 0.005
            else "less than 0.01 a spin")
    return f"on average you {verb} {amount(abs(mean))} a run ({spin})"


def chance_of(f: LiveFigures, share: Interval) -> str:
    """A chance in words; a sample that never saw the end gives its bound."""
    if not f.exact and share.value == 0:
        return f"under {100 * share.high:.2g} %"
    return chance(share.value)


def chances_words(f: LiveFigures) -> str:
    """'about 49 % to win 50.00, about 51 % to lose up to 100.00, ...'"""
    choice = f.choice
    parts = [f"{chance_of(f, f.goal)} to win {amount(choice.goal)}",
             f"{chance_of(f, f.loss_floor)} to lose up to {amount(choice.max_loss)}",
             f"{chance_of(f, f.table_limit)} to stop at the table limit"]
    if f.tied.value:
        parts.append(f"{chance_of(f, f.tied)} to stop with nothing won or lost")
    return ", ".join(parts)


def length_words(f: LiveFigures, seconds: float) -> str:
    """'A run lasts 34 spins on average, about 14 minutes at a real table ...'"""
    spins = f.spins.value
    return (f"A run lasts {about(spins, 'spin')} on average, about "
            f"{duration(run_seconds(spins, seconds))} at a real table at {seconds:g} seconds a "
            f"spin (the table's betting window and spin), with {watched_words()}.")


def sampled_spread(f: LiveFigures) -> float:
    """The widest half interval of the three chances, in points."""
    return max(100 * (i.high - i.low) / 2 for i in (f.goal, f.loss_floor, f.table_limit))


def method_words(f: LiveFigures) -> str:
    if f.exact:
        return "Method: exact, every figure worked out from the strategy's money rules " \
               "without sampling."
    return (f"Method: Monte Carlo, every figure from {count(f.runs or 0, 'run')} of a model of the "
            f"strategy's money rules (seed {f.seed}), each chance within "
            f"±{sampled_spread(f):.2f} points (95 %); not exact because {f.why}.")


def plain_words(f: LiveFigures, seconds: float) -> list[str]:
    """The lines that come first wherever the live strategy's figures are shown."""
    lines = []
    stop = f.choice.cannot_start()
    if stop:
        lines.append(f"The strategy cannot play a spin with these settings: {stop}.")
    lines += [f"Playing the strategy: {chances_words(f)}; "
              f"{result_words(f.profit.value, f.per_spin)}.",
              length_words(f, seconds), method_words(f)]
    return [textwrap.fill(line, width=WIDTH, subsequent_indent="  ") for line in lines]


def watched_words() -> str:
    return f"{count(WATCHED_ROUNDS, 'round')} watched before the first bet"


def forecast_words(f: Forecast) -> str:
    """'Expected: 34 spins on average (sd 15), about 14 minutes at a real table ...'"""
    if f.spins is None:
        return (f"Expected length: not worked out before the run ({f.why_not}); a run this "
                f"large may last very long.")
    words = (f"Expected length: {about(f.spins, 'spin')} on average (standard deviation "
             f"{f.spins_sd:,.0f}), about {duration(f.seconds)} at a real table at "
             f"{f.seconds_per_spin:g} seconds a spin, with {watched_words()}")
    if f.runs:
        return f"{words}; from {count(f.runs, 'sampled run')}, as the exact solve was refused."
    return f"{words}."


def too_long(f: Forecast) -> str | None:
    """Why a run needs --yes, or None."""
    if not f.long:
        return None
    if f.spins is None:
        return (f"the run's length cannot be worked out before it is played ({f.why_not}), "
                f"and a run this large may last very long: add --yes to play it anyway")
    return (f"the run is expected to last {about(f.spins, 'spin')} (about {duration(f.seconds)} at "
            f"a real table), more than {LONG_RUN_HOURS} hours: add --yes to play it anyway")
