"""A sweep's results held against the exact distribution of their settings:
for each money setting, the 5th, 50th and 95th percentiles of its runs'
results beside the exact ones, and whether each is consistent with the
exact distribution.

A setting's runs span several layouts (starting corners and coverage), so
its exact distribution is each layout's weighted by its share of the
setting's runs. The runs' q-th percentile x has, by its definition, at least
a share q of the runs at or below it and less than q below it; drawn from
the exact distribution, those shares lie near the exact chances of a
result below x and at or below x, within binomial noise. So x is consistent
when the exact chances [below, at or below] meet the 95 % interval of a
share q over the runs."""
import math
from collections.abc import Iterable
from dataclasses import dataclass

from . import live_odds
from .goal_spread import PERCENTILES, percentile
from .intervals import Z95
from .live_figures import Choice


@dataclass(frozen=True)
class PercentileHeld:
    """The runs' percentile of the result beside the exact one."""
    percentile: int
    observed: float     # the runs' result at this percentile
    exact: float        # the exact distribution's
    below: float        # the exact chance of a result below `observed`
    at_or_below: float  # ... at or below it
    sd: float           # the standard deviation of a share `percentile` % over the runs

    @property
    def low(self) -> float:
        return max(0.0, self.percentile / 100 - Z95 * self.sd)

    @property
    def high(self) -> float:
        return min(1.0, self.percentile / 100 + Z95 * self.sd)

    @property
    def z(self) -> float:
        """How far the exact chances lie from the share the runs hold, in
        standard deviations: 0 where they hold it, negative where the runs'
        percentile sits lower than the exact distribution puts it."""
        share = self.percentile / 100
        gap = min(0.0, self.at_or_below - share) + max(0.0, self.below - share)
        if gap == 0:
            return 0.0
        return gap / self.sd if self.sd else math.copysign(math.inf, gap)

    @property
    def consistent(self) -> bool:
        return abs(self.z) <= Z95


@dataclass(frozen=True)
class SettingSpread:
    """One money setting's runs held against its exact distribution."""
    bankroll: float
    goal: float
    max_loss: float
    base_unit: float
    corner_maximum: float
    runs: int                               # runs held
    percentiles: tuple[PercentileHeld, ...]
    # ending -> [(result, chance)], ascending: the layouts' weighted by their runs
    exact: dict[str, list[tuple[float, float]]]
    not_exact: int                          # runs whose layout the solver refused


Money = tuple[float, float, float, float, float]


def money_of(choice: Choice) -> Money:
    return (choice.bankroll, choice.goal, choice.max_loss, choice.base_unit,
            choice.corner_maximum)


def cents(value: float) -> float:
    # Results are whole cents; the solver's balances may carry a float's residue.
    return round(value, 2)


def held_percentiles(results: list[float], exact: list[tuple[float, float]]
                     ) -> tuple[PercentileHeld, ...]:
    """`results` ascending, `exact` [(result, chance)] ascending."""
    n = len(results)
    observed = [(r, 1 / n) for r in results]
    held = []
    for q in PERCENTILES:
        x = percentile(observed, q / 100)
        held.append(PercentileHeld(
            q, x, percentile(exact, q / 100), sum(p for r, p in exact if r < x),
            sum(p for r, p in exact if r <= x), math.sqrt(q / 100 * (1 - q / 100) / n)))
    return tuple(held)


def spread_against_exact(played: Iterable[tuple[Choice, float]],
                         memory: int | None = None) -> tuple[SettingSpread, ...]:
    """`played`: (live_figures.Choice, result) of each run; one SettingSpread
    for each money setting, in the settings' order."""
    by_money: dict[Money, dict[Choice, list[float]]] = {}
    for choice, result in played:
        by_money.setdefault(money_of(choice), {}).setdefault(choice, []).append(cents(result))
    spreads = []
    for money, layouts in sorted(by_money.items()):
        held = sum(len(v) for v in layouts.values())
        weights: dict[str, dict[float, float]] = {}
        results: list[float] = []
        not_exact = 0
        solved = []
        for choice, runs_of in layouts.items():
            try:
                odds = live_odds.exact_live_odds(*choice.model_args(), memory=memory,
                                                 distribution=True)
            except ValueError:
                not_exact += len(runs_of)
                continue
            assert odds.distribution is not None  # asked for
            solved.append((len(runs_of), odds.distribution))
            results += runs_of
        held -= not_exact
        for n, distribution in solved:
            for ending, pairs in distribution.items():
                into = weights.setdefault(ending, {})
                for balance, chance in pairs:
                    at = cents(balance - money[0])
                    into[at] = into.get(at, 0.0) + chance * n / held
        exact = {ending: sorted(pairs.items()) for ending, pairs in weights.items()}
        results.sort()
        every = sorted(pair for pairs in exact.values() for pair in pairs)
        spreads.append(SettingSpread(*money, held,
                                     held_percentiles(results, every) if held else (),
                                     exact, not_exact))
    return tuple(spreads)
