"""Plain-Python oracle of the live run's exact odds: every state a run
reaches, found by a search with the transcription's own spin
(support/host/live_money.py, one spin per kind of outcome), solved at once as one
sparse linear system by scipy's LU. Knows nothing of tiers or cents. Only for
small chains."""
from dataclasses import dataclass

import numpy as np
from scipy import sparse
from scipy.sparse import linalg

from support.host import live_money

POCKETS = 37
OUTCOMES = ("Won", "Lost", "Table Limit", "Tied")
# Levels from this one on cover, stake and move alike, so a state keeps
# only min(level, LAST_ROW): one state however deep the run is in them.
LAST_ROW = 10


@dataclass(frozen=True)
class ChainOdds:
    goal: float
    loss_floor: float
    table_limit: float
    tied: float
    spins_mean: float
    spins_sd: float
    profit_mean: float
    profit_sd: float
    states: int  # states in which the run plays


def moves(level, coverage):
    """(a rank, its count of the 37) for a corner hit, a split hit and a miss."""
    corners, numbers = live_money.covered(level, coverage)
    return [(rank, count) for rank, count in ((0, corners), (corners, numbers - corners),
                                               (POCKETS - 1, POCKETS - numbers)) if count]


def key(state):
    balance, last_balance, level, bet_amount = state
    return balance, last_balance, min(level, LAST_ROW), bet_amount


def odds(base_unit, initial_balance, goal, max_loss, starting_corners, coverage,
         corner_maximum):
    money, first = live_money.begin(base_unit, initial_balance, goal, max_loss,
                                    starting_corners)
    index, states, todo = {key(first): 0}, [first], [first]
    rows, cols, chances = [], [], []
    stops = {}  # state number -> (outcome, profit)
    while todo:
        state = todo.pop()
        i = index[key(state)]
        if not live_money.plays(money, state, corner_maximum):
            stops[i] = (live_money.ended(money, state, corner_maximum), state[0] - money[0])
            continue
        for rank, count in moves(state[2], coverage):
            after = live_money.spin(base_unit, starting_corners, coverage, state, rank)
            j = index.setdefault(key(after), len(states))
            if j == len(states):
                states.append(after)
                todo.append(after)
            rows.append(i)
            cols.append(j)
            chances.append(count / POCKETS)
    n = len(states)
    # The playing states' system: x = Q x + (what the stops give).
    q = sparse.csr_matrix((chances, (rows, cols)), shape=(n, n))
    ends = np.zeros((n, len(OUTCOMES) + 2))
    for i, (outcome, profit) in stops.items():
        ends[i, OUTCOMES.index(outcome)] = 1.0
        ends[i, -2:] = profit, profit * profit
    playing = np.array(sorted(set(range(n)) - set(stops)))
    if 0 not in stops:
        system = sparse.identity(len(playing), format="csc") - q[playing][:, playing].tocsc()
        lu = linalg.splu(system)
        onward = q[playing]
        x = lu.solve(onward @ ends)
        spins = lu.solve(np.ones(len(playing)))
        whole = np.zeros(n)
        whole[playing] = spins
        spins2 = lu.solve(np.ones(len(playing)) + 2 * (onward @ whole))
        at = int(np.searchsorted(playing, 0))
        values, t, t2 = x[at], spins[at], spins2[at]
    else:
        values, t, t2 = ends[0], 0.0, 0.0
    chance = values[:len(OUTCOMES)]
    profit, profit2 = values[-2:]
    return ChainOdds(*map(float, chance), float(t), float(np.sqrt(max(0.0, t2 - t * t))),
                     float(profit), float(np.sqrt(max(0.0, profit2 - profit * profit))),
                     len(playing))
