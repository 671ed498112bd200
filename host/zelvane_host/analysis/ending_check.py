"""Paper trading held against the exact odds: how many of a sweep's runs
ended each way, beside how many the exact solve of the same settings'
money rules expects, with a z-score and a 95 % interval for each count,
and the same for the mean result. Runs of many settings add up: each
setting's runs are a binomial count of each ending, and the counts of
independent settings sum with their means and variances."""
import math
from dataclasses import dataclass

from . import live_odds
from .intervals import Z95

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
    def z(self):
        if self.sd == 0:
            return 0.0 if self.observed == self.expected else math.inf
        return (self.observed - self.expected) / self.sd

    @property
    def low(self):
        return self.expected - Z95 * self.sd

    @property
    def high(self):
        return self.expected + Z95 * self.sd


@dataclass(frozen=True)
class SweepCheck:
    runs: int                   # runs held against the exact odds
    endings: tuple              # Held counts, in the order of ENDINGS
    result: Held                # the mean result a run
    not_exact: int              # runs whose settings the solver refused, left out


def held_against_exact(played):
    """`played`: (live_figures.Choice, outcome label, result) of each run."""
    by_choice = {}
    for choice, outcome, result in played:
        by_choice.setdefault(choice, []).append((outcome, result))
    choices = list(by_choice)
    answers = live_odds.exact_live_odds_many([c.model_args() for c in choices])
    counts = {label: [0, 0.0, 0.0] for label, _ in ENDINGS}  # observed, mean, variance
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
    endings = tuple(Held(label, *counts[label][:2], math.sqrt(counts[label][2]))
                    for label, _ in ENDINGS)
    result = (Held("mean result", total / runs, mean / runs, math.sqrt(variance) / runs)
              if runs else None)
    return SweepCheck(runs, endings, result, not_exact)


def held_lines(check):
    """The sweep's endings beside the exact odds, as the command prints them."""
    if not check.runs:
        return [f"No run's settings are within the exact solver's budget: "
                f"{check.not_exact:,} runs not held against exact odds."]
    lines = [f"Held against the exact odds of the same settings ({check.runs:,} runs; each "
             f"count beside the exact expectation, its 95 % interval and z-score):"]
    for held in check.endings:
        if held.sd == 0:
            spread = "exact: it never ends otherwise" if held.expected else "never expected"
            lines.append(f"  {held.what:<12}{held.observed:>8,.0f}   expected "
                         f"{held.expected:>10,.1f}   ({spread})")
            continue
        lines.append(f"  {held.what:<12}{held.observed:>8,.0f}   expected {held.expected:>10,.1f}"
                     f"   ({held.low:,.1f} to {held.high:,.1f})   z {held.z:+.2f}")
    r = check.result
    lines.append(f"  {'mean result':<12}{r.observed:>8,.2f}   expected {r.expected:>10,.2f}"
                 f"   ({r.low:,.2f} to {r.high:,.2f})   z {r.z:+.2f}   a run")
    outside = [h for h in (*check.endings, r) if h.sd and abs(h.z) > Z95]
    if outside:
        lines.append("Outside its 95 % interval: " + ", ".join(
            f"{h.what} (z {h.z:+.2f})" for h in outside) + "; one in twenty such figures is, "
            "by chance alone.")
    else:
        lines.append("Every figure lies within its 95 % interval of the exact odds.")
    if check.not_exact:
        lines.append(f"{check.not_exact:,} runs left out: their settings are beyond the exact "
                     f"solver's budget.")
    return lines
