"""Bold play on an even-money bet, worked out exactly: the reference a
player can hold any strategy's figures against.

Each spin stakes on red what would reach the target balance (the bankroll
plus the goal), or all that is left above the loss floor (the bankroll less
the max loss) if that is less, and never more than the table takes on an
even-money bet. A win pays the stake once more, so every run ends exactly at
the target or at the floor. The run is an absorbing chain over the cents
above the floor; its reachable states are few where no limit binds (bold
play doubles the distance from the floor, modulo the whole span), and where
the limit binds the middle is a plain walk of limit-sized steps. The chain
is solved by one sparse LU for the chance of the goal and the mean spins.
"""
from collections import deque
from dataclasses import dataclass

from ..table.layout import MAX_BET_KINDS, MAX_BET_MULTIPLES, POCKETS

RED = 18
P_WIN = RED / POCKETS
# Reachable states solved at most: beyond, the reference is left out.
STATE_BUDGET = 2**19
EVEN_MULTIPLE = MAX_BET_MULTIPLES[MAX_BET_KINDS.index("even")]


class BeyondBudget(ValueError):
    """Bold play's chain for these settings has more states than the budget."""


@dataclass(frozen=True)
class BoldPlay:
    goal: float            # the chance of reaching the target balance
    mean_result: float     # the mean final profit (a loss is negative)
    mean_spins: float
    first_stake: float
    states: int            # states of the solved chain

    @property
    def method(self) -> str:
        return "exact"


def cents(value: float) -> int:
    return round(round(value, 2) * 100)


def even_maximum(straight_max: float) -> float:
    """The table's maximum on an even-money bet, from its straight-up maximum."""
    return straight_max * EVEN_MULTIPLE


def reachable(start: int, span: int, limit: int, budget: int = STATE_BUDGET) -> dict[int, int]:
    """Every distance above the floor that bold play reaches from `start`,
    in cents, with its stake; the ends (0 and `span`) left out."""
    stakes: dict[int, int] = {}
    todo = deque([start])
    while todo:
        a = todo.popleft()
        if a in stakes or a <= 0 or a >= span:
            continue
        if len(stakes) >= budget:
            raise BeyondBudget(f"bold play's chain has more than {budget:,} states")
        stake = min(span - a, a, limit)
        stakes[a] = stake
        todo.append(a + stake)
        todo.append(a - stake)
    return stakes


def bold_play(bankroll: float, goal: float, max_loss: float, even_max: float, p: float = P_WIN,
              budget: int = STATE_BUDGET) -> BoldPlay:
    """Bold play's exact figures for these money settings, the table taking
    at most `even_max` on one even-money bet."""
    # Here, not at the top: scipy takes a while to load.
    import numpy as np
    from scipy import sparse
    from scipy.sparse import linalg

    span, start, limit = cents(goal) + cents(max_loss), cents(max_loss), cents(even_max)
    if limit <= 0 or span <= 0 or start <= 0:
        raise ValueError("bold play needs a goal, a max loss and a table maximum above 0")
    stakes = reachable(start, span, limit, budget)
    index = {a: i for i, a in enumerate(sorted(stakes))}
    # The system's entries: (row, column, value).
    entries: list[tuple[int, int, float]] = []
    reach = np.zeros(len(index))
    for a, i in index.items():
        entries.append((i, i, 1.0))
        for after, chance in ((a + stakes[a], p), (a - stakes[a], 1 - p)):
            if after >= span:
                reach[i] += chance
            elif after > 0:
                entries.append((i, index[after], -chance))
    rows, cols, values = zip(*entries)
    system = sparse.csc_matrix((values, (rows, cols)), shape=(len(index),) * 2)
    solved = linalg.splu(system).solve(np.column_stack([reach, np.ones(len(index))]))
    chance, spins = solved[index[start]]
    chance = min(max(float(chance), 0.0), 1.0)
    return BoldPlay(goal=chance, mean_result=chance * goal - (1 - chance) * max_loss,
                    mean_spins=float(spins), first_stake=stakes[start] / 100, states=len(index))


@dataclass(frozen=True)
class Reference:
    """Bold play beside a command's money settings: its figures, or why
    they are not worked out."""
    goal: float
    target: float          # the target balance and the loss floor, as the run rounds them
    floor: float
    even_max: float
    figures: BoldPlay | None
    why_not: str | None


def reference(bankroll: float, goal: float, max_loss: float,
              straight_max: float) -> Reference:
    """Bold play's reference for these settings, a table whose straight-up
    maximum is `straight_max`."""
    even_max = even_maximum(straight_max)
    floor, target = round(bankroll - max_loss, 2), round(bankroll + goal, 2)
    try:
        figures, why_not = bold_play(bankroll, goal, max_loss, even_max), None
    except BeyondBudget as beyond:
        figures, why_not = None, str(beyond)
    return Reference(goal, target, floor, even_max, figures, why_not)
