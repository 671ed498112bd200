"""From one exact solve of the live strategy: its chance of every goal up to
the one asked (a run aiming higher plays the same until it reaches a lower
goal), and the spread of its final balance."""
import bisect
from dataclasses import dataclass

from . import live_odds
from .live_figures import Choice, memory_bytes

# Goals shown, as shares of the bankroll.
GOAL_SHARES = (0.10, 0.25, 0.50, 1.00, 2.00)
PERCENTILES = (5, 50, 95)


@dataclass(frozen=True)
class GoalSpread:
    goals: list[tuple[float, float]]  # (goal, chance) for GOAL_SHARES within the goal asked
    curve: list[tuple[float, float]]  # every (goal, chance): it holds down to the previous goal
    percentiles: dict[int, float]     # percentile -> final balance
    above_bankroll: float             # chance of ending with more than the bankroll
    balances: list[tuple[float, float]]  # (final balance, chance), ascending
    by_ending: dict[str, list[tuple[float, float]]]  # ending -> (final balance, chance)


def chance_of_goal(curve: list[tuple[float, float]], goal: float) -> float:
    """The chance of reaching `goal`: that of the first goal of the curve at
    or above it."""
    at = bisect.bisect_left([g for g, _ in curve], goal)
    return curve[at][1] if at < len(curve) else 0.0


def percentile(balances: list[tuple[float, float]], share: float) -> float:
    """The least final balance that at least `share` of runs end at or below."""
    total = 0.0
    for balance, chance in balances:
        total += chance
        if total >= share - 1e-12:
            return balance
    return balances[-1][0]


def goal_spread(choice: Choice, memory_gb: float | None = None) -> GoalSpread:
    """The goal table and the final balance's spread of `choice`, exact; the
    solve's refusal (ExactRefused) where it is beyond the solver."""
    odds = live_odds.exact_live_odds(*choice.model_args(), memory=memory_bytes(memory_gb),
                                     goal_curve=True, distribution=True)
    curve, distribution = odds.goal_curve, odds.distribution
    assert curve is not None and distribution is not None  # both asked for
    goals = [(share * choice.bankroll, chance_of_goal(curve, share * choice.bankroll))
             for share in GOAL_SHARES if share * choice.bankroll <= choice.goal]
    balances = sorted(pair for ending in distribution.values() for pair in ending)
    return GoalSpread(goals, curve, {q: percentile(balances, q / 100) for q in PERCENTILES},
                      sum(p for b, p in balances if b > choice.bankroll), balances,
                      distribution)
