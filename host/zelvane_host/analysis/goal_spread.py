"""From one exact solve of the live strategy: its chance of every goal up to
the one asked (a run aiming higher plays the same until it reaches a lower
goal), and the spread of its final balance."""
import bisect
from dataclasses import dataclass

from . import live_odds
from .live_figures import memory_bytes

# Goals shown, as shares of the bankroll.
GOAL_SHARES = (0.10, 0.25, 0.50, 1.00, 2.00)
PERCENTILES = (5, 50, 95)


@dataclass(frozen=True)
class GoalSpread:
    goals: list          # [(goal, chance of reaching it)] for GOAL_SHARES within the goal asked
    curve: list          # every (goal, chance): the chance holds down to the previous goal
    percentiles: dict    # percentile -> final balance
    above_bankroll: float  # chance of ending with more than the bankroll
    balances: list       # [(final balance, chance)], ascending
    by_ending: dict      # {ending: [(final balance, chance)]}


def chance_of_goal(curve, goal):
    """The chance of reaching `goal`: that of the first goal of the curve at
    or above it."""
    at = bisect.bisect_left([g for g, _ in curve], goal)
    return curve[at][1] if at < len(curve) else 0.0


def percentile(balances, share):
    """The least final balance that at least `share` of runs end at or below."""
    total = 0.0
    for balance, chance in balances:
        total += chance
        if total >= share - 1e-12:
            return balance
    return balances[-1][0]


def goal_spread(choice, memory_gb=None):
    """The goal table and the final balance's spread of `choice`, exact; the
    solve's refusal (ExactRefused) where it is beyond the solver."""
    odds = live_odds.exact_live_odds(*choice.model_args(), memory=memory_bytes(memory_gb),
                                     goal_curve=True, distribution=True)
    curve = odds.goal_curve
    goals = [(share * choice.bankroll, chance_of_goal(curve, share * choice.bankroll))
             for share in GOAL_SHARES if share * choice.bankroll <= choice.goal]
    balances = sorted(pair for ending in odds.distribution.values() for pair in ending)
    return GoalSpread(goals, curve, {q: percentile(balances, q / 100) for q in PERCENTILES},
                      sum(p for b, p in balances if b > choice.bankroll), balances,
                      odds.distribution)
