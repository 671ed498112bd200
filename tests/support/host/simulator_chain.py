"""Plain-Python oracle of the simulator's exact chain: the states reached
with the transcription's own loop body (`spin` of
tests/support/simulator/transcription.py, one outcome at a time), solved by a direct sparse LU.
Only for small chains."""
import numpy as np
from scipy import sparse
from scipy.sparse import linalg

from zelvane_host.analysis.exact_odds import SimulatorOdds

from support.simulator import transcription
from support.simulator.transcription import spin

# One number of each outcome and its count on the wheel: a miss, 0, 13 to 18, 19 to 36.
OUTCOMES = ((1, 12), (0, 1), (13, 6), (19, 18))


def chain(base_unit, initial_balance, goal, max_loss):
    """(states, transitions): every (balance, stake) reached, in the order
    found, each with its successors (chance, state) or None where it stops."""
    def plays(balance, bet_amount):
        return transcription.plays(balance, bet_amount, initial_balance, goal, max_loss)

    start = (round(initial_balance, 2), round(20 * base_unit, 2))
    states, moves, todo = {start: 0}, {}, [start]
    while todo:
        state = todo.pop()
        if not plays(*state):
            moves[state] = None
            continue
        moves[state] = []
        for result, count in OUTCOMES:
            after = spin(base_unit, *state, lambda result=result: result)
            if after not in states:
                states[after] = len(states)
                todo.append(after)
            moves[state].append((count / 37, after))
    return states, moves, start, plays


def odds(base_unit, initial_balance, goal, max_loss):
    states, moves, start, _ = chain(base_unit, initial_balance, goal, max_loss)
    n = len(states)
    rows, cols, values = list(range(n)), list(range(n)), [1.0] * n
    b = np.zeros((n, 3))
    for state, i in states.items():
        if moves[state] is None:
            b[i] = (float(state[0] >= initial_balance + goal), 0.0, state[0])
            continue
        b[i, 1] = 1.0
        for chance, after in moves[state]:
            rows.append(i)
            cols.append(states[after])
            values.append(-chance)
    a = sparse.csc_matrix((values, (rows, cols)), shape=(n, n))
    x = linalg.splu(a).solve(b)[states[start]]
    playing = sum(1 for m in moves.values() if m is not None)
    return SimulatorOdds(float(x[0]), float(x[1]), float(x[2]), playing)
