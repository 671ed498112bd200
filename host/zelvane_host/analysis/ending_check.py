"""Paper trading held against the exact odds: how many of a sweep's runs
ended each way, beside how many the exact solve of the same settings'
money rules expects, with a z-score and a 95 % interval for each count,
and the same for the mean result. Runs of many settings add up: each
setting's runs are a binomial count of each ending, and the counts of
independent settings sum with their means and variances."""
import math
from collections.abc import Iterable
from dataclasses import dataclass

from . import live_odds
from .intervals import Z95
from .live_figures import Choice

# The strategy's outcome label -> the exact figures' chance of it.
ENDINGS = (("Won", "goal"), ("Lost", "loss_floor"), ("Table Limit", "table_limit"),
           ("Tied", "tied"))


@dataclass(frozen=True)
class Held:
    """An observed figure beside what the exact odds expect of it."""
    what: str
    observed: float
    expected: float
    sd: float               # the standard deviation of the observed figure

    @property
    def z(self) -> float:
        if self.sd == 0:
            return 0.0 if self.observed == self.expected else math.inf
        return (self.observed - self.expected) / self.sd

    @property
    def low(self) -> float:
        return self.expected - Z95 * self.sd

    @property
    def high(self) -> float:
        return self.expected + Z95 * self.sd


@dataclass(frozen=True)
class SweepCheck:
    runs: int                   # runs held against the exact odds
    endings: tuple[Held, ...]   # Held counts, in the order of ENDINGS
    result: Held | None         # the mean result a run; None without a run held
    not_exact: int              # runs whose settings the solver refused, left out


def held_against_exact(played: Iterable[tuple[Choice, str, float]]) -> SweepCheck:
    """`played`: (live_figures.Choice, outcome label, result) of each run."""
    by_choice: dict[Choice, list[tuple[str, float]]] = {}
    for choice, outcome, result in played:
        by_choice.setdefault(choice, []).append((outcome, result))
    choices = list(by_choice)
    answers = live_odds.exact_live_odds_many([c.model_args() for c in choices])
    # observed, mean, variance
    counts: dict[str, list[float]] = {label: [0, 0.0, 0.0] for label, _ in ENDINGS}
    total, mean, variance, runs, not_exact = 0.0, 0.0, 0.0, 0, 0
    for choice, exact in zip(choices, answers):
        runs_of = by_choice[choice]
        if isinstance(exact, ValueError):
            not_exact += len(runs_of)
            continue
        n = len(runs_of)
        runs += n
        for label, field in ENDINGS:
            p = getattr(exact, field)
            count = counts[label]
            count[0] += sum(outcome == label for outcome, _ in runs_of)
            count[1] += n * p
            count[2] += n * p * (1 - p)
        total += sum(result for _, result in runs_of)
        mean += n * exact.profit_mean
        variance += n * exact.profit_sd ** 2
    endings = tuple(Held(label, counts[label][0], counts[label][1], math.sqrt(counts[label][2]))
                    for label, _ in ENDINGS)
    mean_result = (Held("mean result", total / runs, mean / runs, math.sqrt(variance) / runs)
                   if runs else None)
    return SweepCheck(runs, endings, mean_result, not_exact)

