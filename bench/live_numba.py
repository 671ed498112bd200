"""The live model's runs in numba, over prange: the benchmark's anchor for
the native runs on many cores, never a dependency of the project.

Its nodes (level row, stake) and their moves in cents come from the plain
transcription's own spin (tests/support/host/live_money.py); the wheel is numba's
per-thread generator, so its figures agree with the native runs' within
sampling error only, and depend on the thread count."""
import math

import numba
import numpy as np

from support.host import live_money

LAST_ROW = 10
POCKETS = 37


def cents(amount):
    return round(amount * 100)


def least_reaching(threshold):
    k = math.floor(threshold * 100)
    while k / 100 >= threshold:
        k -= 1
    while k / 100 < threshold:
        k += 1
    return k


def tables(base_unit, initial_balance, goal, max_loss, starting_corners, coverage,
           corner_maximum):
    """The node arrays, the start node, the starting balance and the goal
    line, in cents."""
    money, first = live_money.begin(base_unit, initial_balance, goal, max_loss,
                                    starting_corners)
    initial, goal_r, max_loss_r = money
    goal_line = least_reaching(initial + goal_r)
    nodes, todo, rows = {}, [], []

    def node(level, bet):
        key = (min(level, LAST_ROW), bet)
        if key not in nodes:
            nodes[key] = len(rows)
            rows.append(None)
            todo.append(key)
        return nodes[key]

    start = node(starting_corners, first[3])
    # A far best balance, so that no hit reaches it: the moves below it.
    far = 10.0**9
    while todo:
        level, bet = key = todo.pop()
        corners, covered = live_money.covered(level, coverage)
        floor_at = least_reaching((initial - max_loss_r) + round(bet, 2))
        within = round(bet / 6, 2) <= corner_maximum
        hit = live_money.spin(base_unit, starting_corners, coverage, (0.0, far, level, bet), 0)
        split = live_money.spin(base_unit, starting_corners, coverage,
                                (0.0, far, level, bet), corners)
        miss = live_money.spin(base_unit, starting_corners, coverage,
                               (0.0, far, level, bet), POCKETS - 1)
        row = [cents(bet), cents(hit[0]) + cents(bet), cents(split[0]) + cents(bet), corners,
               covered, floor_at, within, -1, -1]
        if within and floor_at < goal_line:
            row[7] = node(hit[2], hit[3])
            row[8] = node(miss[2], miss[3])
        rows[nodes[key]] = row
    return np.array(rows, dtype=np.int64), start, cents(initial), goal_line


@numba.njit(parallel=True, cache=False)
def _runs(table, start, initial, goal_line, runs, seed, chunks):
    counts = np.zeros((chunks, 4), dtype=np.int64)
    spins = np.zeros(chunks, dtype=np.int64)
    per = (runs + chunks - 1) // chunks
    for c in numba.prange(chunks):
        np.random.seed(seed * 7919 + c)
        for _ in range(min(per, runs - c * per)):
            balance, best, node, played = initial, initial, start, 0
            while (balance >= table[node, 5] and balance < goal_line and table[node, 6]):
                balance -= table[node, 0]
                rank = np.random.randint(0, 37)
                played += 1
                if rank < table[node, 4]:
                    balance += table[node, 1] if rank < table[node, 3] else table[node, 2]
                    if balance >= best:
                        best, node = balance, start
                    else:
                        node = table[node, 7]
                else:
                    node = table[node, 8]
            if balance >= goal_line:
                counts[c, 0] += 1
            elif balance < table[node, 5] and balance != initial:
                counts[c, 1] += 1
            elif not table[node, 6]:
                counts[c, 2] += 1
            else:
                counts[c, 3] += 1
            spins[c] += played
    return counts.sum(axis=0), spins.sum()


def runs(tables_, runs, seed, threads):
    """(won, lost, table limit, tied counts), spins over `runs` runs on
    `threads` threads."""
    numba.set_num_threads(threads)
    table, start, initial, goal_line = tables_
    counts, spins = _runs(table, start, initial, goal_line, runs, seed, 16 * threads)
    return tuple(int(c) for c in counts) + (int(spins),)
