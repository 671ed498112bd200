"""What the commands say about the live strategy's figures: first in plain
words (its chances, its mean result, how long a run lasts, and which method
gave them), the model's own terms in a details section."""
import textwrap

from ..analysis.forecast import LONG_RUN_HOURS
from ..analysis.live_figures import exact_figures, sampled_figures
from ..table.table import TableSettings
from ..utils.progress import LONG, Progress, duration
from ..utils.wording import amount, chance, count

WIDTH = 88


def seconds_per_spin(betting_seconds=None, spin_seconds=None):
    """A spin's time at a real table: one round of the stand-in's table, its
    betting window and then the spin."""
    table = TableSettings()
    return ((table.betting_seconds if betting_seconds is None else betting_seconds)
            + (table.spin_seconds if spin_seconds is None else spin_seconds))


def live_figures(choices, runs, seed, memory_gb=None, spread=True):
    """Each choice's figures: exact where the solver takes it (within
    `memory_gb`; spread=False: without the spins' standard deviation), else
    `runs` of the Monte Carlo (seed `seed`), with a progress bar."""
    figures = exact_figures(choices, memory_gb, spread)
    refused = [i for i, f in enumerate(figures) if isinstance(f, str)]
    if refused:
        with Progress("live model runs", runs * len(refused), announce_over=LONG) as progress:
            sampled = sampled_figures([choices[i] for i in refused],
                                      [figures[i] for i in refused], runs, seed, progress)
        for i, one in zip(refused, sampled):
            figures[i] = one
    return figures


def result_words(mean, per_spin):
    """'on average you lose 9.26 a run (0.27 a spin)'"""
    verb = "lose" if mean < 0 else "win"
    if amount(abs(mean)) == "0.00":
        return "on average you neither win nor lose"
    spin = (f"{amount(abs(per_spin))} a spin" if abs(per_spin) >= 0.005
            else "less than 0.01 a spin")
    return f"on average you {verb} {amount(abs(mean))} a run ({spin})"


def chance_of(f, share):
    """A chance in words; a sample that never saw the end gives its bound."""
    if not f.exact and share.value == 0:
        return f"under {100 * share.high:.2g} %"
    return chance(share.value)


def chances_words(f):
    """'about 49 % to win 50.00, about 51 % to lose up to 100.00, ...'"""
    choice = f.choice
    parts = [f"{chance_of(f, f.goal)} to win {amount(choice.goal)}",
             f"{chance_of(f, f.loss_floor)} to lose up to {amount(choice.max_loss)}",
             f"{chance_of(f, f.table_limit)} to stop at the table limit"]
    if f.tied.value:
        parts.append(f"{chance_of(f, f.tied)} to stop with nothing won or lost")
    return ", ".join(parts)


def length_words(f, seconds):
    """'A run lasts 34 spins on average, about 14 minutes at a real table ...'"""
    spins = f.spins.value
    return (f"A run lasts {spins:,.0f} spins on average, about "
            f"{duration(spins * seconds)} at a real table at {seconds:g} seconds a spin "
            f"(the table's betting window and spin).")


def sampled_spread(f):
    """The widest half interval of the three chances, in points."""
    return max(100 * (i.high - i.low) / 2 for i in (f.goal, f.loss_floor, f.table_limit))


def method_words(f):
    if f.exact:
        return "Method: exact, every figure worked out from the strategy's money rules " \
               "without sampling."
    return (f"Method: Monte Carlo, every figure from {count(f.runs, 'run')} of a model of the "
            f"strategy's money rules (seed {f.seed}), each chance within "
            f"±{sampled_spread(f):.2f} points (95 %); not exact because {f.why}.")


def plain_words(f, seconds):
    """The lines that come first wherever the live strategy's figures are shown."""
    lines = []
    stop = f.choice.cannot_start()
    if stop:
        lines.append(f"The strategy cannot play a spin with these settings: {stop}.")
    lines += [f"Playing the strategy: {chances_words(f)}; "
              f"{result_words(f.profit.value, f.per_spin)}.",
              length_words(f, seconds), method_words(f)]
    return [textwrap.fill(line, width=WIDTH, subsequent_indent="  ") for line in lines]



def forecast_words(f):
    """'Expected: 34 spins on average (sd 15), about 14 minutes at a real table ...'"""
    if f.spins is None:
        return (f"Expected length: not worked out before the run ({f.why_not}); a run this "
                f"large may last very long.")
    words = (f"Expected length: {f.spins:,.0f} spins on average (standard deviation "
             f"{f.spins_sd:,.0f}), about {duration(f.seconds)} at a real table at "
             f"{f.seconds_per_spin:g} seconds a spin")
    if f.runs:
        return f"{words}; from {count(f.runs, 'sampled run')}, as the exact solve was refused."
    return f"{words}."


def too_long(f):
    """Why a run needs --yes, or None."""
    if not f.long:
        return None
    if f.spins is None:
        return (f"the run's length cannot be worked out before it is played ({f.why_not}), "
                f"and a run this large may last very long: add --yes to play it anyway")
    return (f"the run is expected to last {f.spins:,.0f} spins (about {duration(f.seconds)} at "
            f"a real table), more than {LONG_RUN_HOURS} hours: add --yes to play it anyway")
