"""The exact chance of one simulator run (`Zelvane_Simulator`), free of
sampling noise.

A run is an absorbing Markov chain over (balance, stake): the stake doubles
after a miss and returns to rest after any hit. Every amount is one that
round(x, 2) makes, so a state is a pair of cent counts. The run's money
arithmetic is the simulator's own: for plain ints and floats of magnitude up
to 2**30 (the native cents model's bound) the rounded amounts are the doubles
nearest to whole cents, a stake's deduction and doubling are exact in cents,
the 36/20 and 28/20 payouts add the nearest whole cent, 6/4 of an even stake
adds exactly 1.5 times it, and 6/4 of an odd stake lands near a half cent, so
that one is computed on the interpreter's floats as the run does. The loop's
tests against the raw initial balance become least cent counts, found with
the interpreter's own comparisons. tests/host/test_exact_odds.py holds these
transitions against the simulator's code, state by state.

Every hit returns the stake to rest, so the chain is solved over the states at
rest alone: from one of them a round of spins is a run of misses ended by a
hit (or by the loss test), whose chances and end balances are known in closed
form. Ordered by balance, a round climbs at most 0.8 stakes at rest, while
long losing streaks fall far. A small chain's system is a narrow band,
solved by one LAPACK banded LU; for a wider one, the sparse LU of the rounds
up to a streak length whose factors stay small is exact for the smaller
chains and, for big ones, the preconditioner of scipy's GMRES on the whole
system.
"""
import functools
import math
from dataclasses import dataclass
from typing import Any

import numpy as np
import scipy.linalg
from scipy import sparse
from scipy.sparse.csgraph import breadth_first_order
from threadpoolctl import ThreadpoolController

from . import rules

POCKETS = rules.POCKETS
# Chance of each hit of a spin and what it returns in tenths of the stake
# (its group's multiple over its divisor), in the simulator's order; the rest
# of the wheel misses.
HITS = tuple(((g.last - g.first + 1) / POCKETS, 10 * g.multiple // g.divisor)
             for g in rules.GROUPS)
P_MISS = (POCKETS - sum(g.last - g.first + 1 for g in rules.GROUPS)) / POCKETS
HIT_CHANCES = np.array([chance for chance, _ in HITS])


def _street() -> int:
    """The hit whose payout of an odd stake is a half cent. The chain counts
    in cents on that ground: every return a whole number of tenths, one of
    them five tenths off whole halves (odd stakes land on a half cent), the
    others even (no stake does)."""
    whole = all(10 * g.multiple % g.divisor == 0 for g in rules.GROUPS)
    odd = [i for i, (_, tenths) in enumerate(HITS) if tenths % 2]
    if not whole or len(odd) != 1 or HITS[odd[0]][1] % 10 != 5:
        raise ValueError(f"the exact chain cannot count the returns of {rules.GROUPS} in cents")
    return odd[0]


STREET = _street()
STREET_GROUP = rules.GROUPS[STREET]

MONEY_BOUND = rules.MONEY_BOUND
# Balances at rest the chain may hold; beyond, its arrays would need
# gigabytes and its solve minutes.
MOST_REST_STATES = 2_000_000
# Entries the preconditioner's LU may hold; beyond it, longer streaks are
# left to the iterations.
FACTOR_BUDGET = 12_000_000
# Relative residuals: the chance's right-hand side is of order 1, the spins'
# and balances' solutions are large, so their floor lies higher.
TOLERANCE = {"goal": 1e-13, "spins": 1e-10, "final_balance": 1e-12}
# Band entries times bandwidth up to which one banded LU beats the sparse
# one: small chains, whose losing streaks fall few balances.
BANDED_WORK = 2_000_000


@dataclass(frozen=True)
class SimulatorOdds:
    goal: float  # chance of ending with the goal reached
    spins: float  # expected number of spins
    final_balance: float  # expected balance at the end
    states: int  # reachable (balance, stake) states in which the run plays

    @property
    def method(self) -> str:
        return "exact"


class ChainTooLarge(ValueError):
    """The settings' chain is beyond what is solved here."""


def resting_stake_error(base_unit: float) -> ValueError:
    """The simulator's own refusal of a stake at rest that would never end a run."""
    return ValueError(f"Zelvane_Simulator(): the stake at rest, round({rules.REST_UNITS} * "
                      "base_unit, 2), must be "
                      f"positive for the run to end (base_unit={base_unit!r})")


def _plain(name: str, value: Any) -> None:
    if type(value) not in (int, float):
        raise TypeError(f"{name} must be a plain int or float, not {type(value).__name__}")
    if not math.isfinite(value) or abs(value) > MONEY_BOUND:
        raise ValueError(f"{name} must be finite and at most 2**30 in size, not {value!r}")


def _cents(rounded: float) -> int:
    """The cent count of an amount that round(x, 2) made."""
    return round(rounded * 100)


@dataclass
class _Plan:
    start: int  # balance at the start, cents
    goal_at: int  # least balance that meets the goal
    floor_at: list[int]  # least balance that may stake at each playable level
    stakes: list[float]  # the stake objects, level by level
    cents: np.ndarray  # the stakes in cents


def _plan(base_unit: float, initial_balance: float, goal: float,
          max_loss: float) -> tuple[_Plan, bool]:
    for name, value in (("base_unit", base_unit), ("initial_balance", initial_balance),
                        ("goal", goal), ("max_loss", max_loss)):
        _plain(name, value)
    start = round(initial_balance, 2)
    goal_line = initial_balance + goal
    floor = initial_balance - max_loss
    stake = round(rules.REST_UNITS * base_unit, 2)
    plan = _Plan(_cents(start), rules.least_reaching(goal_line), [], [],
                 np.empty(0, dtype=np.int64))
    plays = start < goal_line and start >= floor + stake
    if plays and stake <= 0:
        raise resting_stake_error(base_unit)
    # Levels whose loss test can pass below the goal; the stake only grows.
    while plays:
        floor_at = rules.least_reaching(floor + stake)
        if floor_at >= plan.goal_at:
            break
        plan.floor_at.append(floor_at)
        plan.stakes.append(stake)
        stake = round(2 * stake, 2)
    plan.cents = np.array([_cents(s) for s in plan.stakes], dtype=np.int64)
    return plan, plays


def hit_table(plan: _Plan) -> np.ndarray:
    """What each hit adds to a balance (cents, at rest or not) when the stake
    of each level is laid: one row per level, one column per hit, payout less
    stake; where a half cent is left to the balance's own float, the column
    is street_changes'."""
    return np.array([[(tenths * stake + 5) // 10 - stake for _, tenths in HITS]
                     for stake in plan.cents.tolist()], dtype=np.int64).reshape(-1, len(HITS))


def street_changes(plan: _Plan, level: int, balances: np.ndarray) -> list[int]:
    """The street hit's change of each balance when the stake of `level` is an
    odd number of cents: a half cent, which the interpreter's floats decide,
    as in the run."""
    stake, bet = int(plan.cents[level]), plan.stakes[level]
    multiple, divisor = STREET_GROUP.multiple, STREET_GROUP.divisor
    return [_cents(round((b - stake) / 100 + (multiple * bet) / divisor, 2)) - b
            for b in balances.tolist()]


@dataclass
class _Rounds:
    """The chain over the states at rest: one row per balance on the lattice
    the moves keep to, ascending."""
    balances: np.ndarray
    rows: np.ndarray
    cols: np.ndarray
    chances: np.ndarray
    streak: np.ndarray  # misses before the hit of each entry
    rhs: dict[str, np.ndarray]  # right-hand sides: goal, spins, final_balance
    short: np.ndarray  # chance that the round ends the run short of the goal
    playing: np.ndarray  # states of the whole chain each rest state leads through


def _lattice_step(plan: _Plan) -> int:
    # Every move is a whole number of this many cents, but for the half-cent payouts.
    if plan.cents[0] % 2:
        return 1
    return math.gcd(*plan.cents.tolist(), *hit_table(plan).ravel().tolist())


def _rounds(plan: _Plan) -> _Rounds:
    step = _lattice_step(plan)
    low = plan.floor_at[0]
    first = low + (plan.start - low) % step
    if (plan.goal_at - first) // step > MOST_REST_STATES:
        raise ChainTooLarge(f"the exact chain would hold more than {MOST_REST_STATES:,} "
                            "balances at rest: the base unit is too small for the money")
    balances = np.arange(first, plan.goal_at, step, dtype=np.int64)
    n, levels = len(balances), len(plan.cents)
    # A round from each balance at rest: its streak of misses, one entry per
    # spin that a streak plays. spent[l]: what the first l misses took.
    spent = np.concatenate(([0], np.cumsum(plan.cents)))
    alive = np.empty((levels, n), dtype=bool)
    alive[0] = True
    for row in range(1, levels):
        alive[row] = alive[row - 1] & (balances >= plan.floor_at[row] + spent[row])
    level, at = np.nonzero(alive)
    reach = P_MISS ** np.arange(levels + 1)
    balance = balances[at] - spent[level]  # before the entry's spin
    changes = hit_table(plan)[level]
    for odd in np.nonzero(plan.cents % 2)[0]:
        here = level == odd
        changes[here, STREET] = street_changes(plan, odd, balance[here])
    end = balance[:, None] + changes
    rest = (end >= low) & (end < plan.goal_at)
    chance = reach[level, None] * HIT_CHANCES
    entry, hit = np.nonzero(rest)
    ended = ~rest

    def per_state(states: np.ndarray, weights: np.ndarray) -> np.ndarray:
        return np.bincount(states, weights=weights, minlength=n)

    rhs = {"goal": per_state(at, ((ended & (end >= plan.goal_at)) * chance).sum(axis=1)),
           "spins": per_state(at, reach[level]),
           "final_balance": per_state(at, (ended * end * chance).sum(axis=1)) / 100}
    short = per_state(at, ((ended & (end < plan.goal_at)) * chance).sum(axis=1))
    # A streak that meets the loss test before its next spin, or outlasts the
    # playable levels, stops there.
    stop_level, stop_at = np.nonzero(np.vstack([alive[:-1] & ~alive[1:], alive[-1:]]))
    stop_level += 1
    rhs["final_balance"] += per_state(
        stop_at, reach[stop_level] * (balances[stop_at] - spent[stop_level])) / 100
    short += per_state(stop_at, reach[stop_level])
    return _Rounds(balances, at[entry], (end[entry, hit] - first) // step, chance[entry, hit],
                   level[entry], rhs, short, np.bincount(at, minlength=n))


def _reachable(rounds: _Rounds, start: int) -> np.ndarray:
    n = len(rounds.balances)
    graph = sparse.csr_matrix((np.ones(len(rounds.rows)), (rounds.rows, rounds.cols)),
                              shape=(n, n))
    order = breadth_first_order(graph, start, directed=True, return_predecessors=False)
    order.sort()
    return order


def _factor_streak(rows: np.ndarray, cols: np.ndarray, streak: np.ndarray, n: int) -> int:
    """The longest streak whose rounds, as the LU's lower triangle, stay in
    the budget: without pivoting, row i of L fills from its least column on."""
    for longest in range(int(streak.max()), -1, -1):
        near = streak <= longest
        least = np.arange(n)
        np.minimum.at(least, rows[near], cols[near])
        if int((np.arange(n) - least).sum()) + 20 * n <= FACTOR_BUDGET:
            return longest
    return 0


def _solve(rounds: _Rounds, order: np.ndarray, start: int) -> dict[str, float]:
    n = len(order)
    index = np.full(len(rounds.balances), -1, dtype=np.int64)
    index[order] = np.arange(n)
    kept = index[rounds.rows] >= 0
    rows, cols = index[rounds.rows[kept]], index[rounds.cols[kept]]
    chances, streak = rounds.chances[kept], rounds.streak[kept]
    keys = [key for key in TOLERANCE if rounds.rhs[key][order].any()]
    solved = dict.fromkeys(TOLERANCE, 0.0)
    if not keys:
        return solved
    b = np.stack([rounds.rhs[key][order] for key in keys], axis=1)
    lower, upper = int((rows - cols).max(initial=0)), int((cols - rows).max(initial=0))
    if n * (lower + 1) * (upper + 1) <= BANDED_WORK:
        x = _banded_solve(rows, cols, chances, n, lower, upper, b)
    else:
        x = _sparse_solve(rows, cols, chances, streak, n, b, keys)
    solved.update(zip(keys, map(float, x[start])))
    return solved


def _banded_solve(rows: np.ndarray, cols: np.ndarray, chances: np.ndarray, n: int, lower: int,
                  upper: int, b: np.ndarray) -> np.ndarray:
    """One LAPACK banded LU for all right-hand sides: the lattice keeps every
    move within `lower` balances down and `upper` up."""
    band = np.zeros((lower + upper + 1, n))
    # Band row upper + i - j holds entry (i, j); duplicate moves add up.
    band.flat[:] = -np.bincount((upper + rows - cols) * n + cols, weights=chances,
                                minlength=band.size)
    band[upper] += 1.0
    return scipy.linalg.solve_banded((lower, upper), band, b, overwrite_ab=True,
                                     overwrite_b=True, check_finite=False)


def _sparse_solve(rows: np.ndarray, cols: np.ndarray, chances: np.ndarray, streak: np.ndarray,
                  n: int, b: np.ndarray, keys: list[str]) -> np.ndarray:
    from scipy.sparse import linalg  # only the wide chains need it
    identity = sparse.identity(n, format="csc")
    system = identity - sparse.csc_matrix((chances, (rows, cols)), shape=(n, n))
    longest = _factor_streak(rows, cols, streak, n)
    near = streak <= longest
    exact = bool(near.all())
    factor_of = system if exact else identity - sparse.csc_matrix(
        (chances[near], (rows[near], cols[near])), shape=(n, n))
    # Ascending balance keeps the upper triangle within a few rows; an
    # M-matrix needs no pivoting.
    lu = linalg.splu(factor_of, permc_spec="NATURAL", diag_pivot_thresh=0.0)
    if exact:
        return lu.solve(b)
    x = lu.solve(b)
    preconditioner = linalg.LinearOperator(system.shape, lu.solve)
    # The vectors are small: BLAS threads only add overhead to the
    # iterations (and thrash on a loaded machine).
    with _blas_controller().limit(limits=1, user_api="blas"):
        for column, key in enumerate(keys):
            x[:, column], info = linalg.gmres(system, b[:, column], x0=x[:, column],
                                              M=preconditioner, rtol=TOLERANCE[key], atol=0.0,
                                              restart=60, maxiter=50)
            if info:
                raise ArithmeticError(f"the exact chain's {key} did not converge")
    return x


@functools.cache
def _blas_controller() -> Any:
    # Made once: each one scans every library the process has loaded.
    return ThreadpoolController()


def simulator_odds(base_unit: float, initial_balance: float, goal: float,
                   max_loss: float) -> SimulatorOdds:
    """P(goal), expected spins and expected final balance of one
    `Zelvane_Simulator(base_unit, initial_balance, goal, max_loss)` run."""
    plan, plays = _plan(base_unit, initial_balance, goal, max_loss)
    if not plays or not plan.floor_at:
        start = round(initial_balance, 2)
        return SimulatorOdds(1.0 if start >= initial_balance + goal else 0.0, 0.0, start, 0)
    rounds = _rounds(plan)
    start = int(np.searchsorted(rounds.balances, plan.start))
    order = _reachable(rounds, start)
    states = int(rounds.playing[order].sum())
    solved = _solve(rounds, order, int(np.searchsorted(order, start)))
    # Where no end of a reachable state meets the goal, or none misses it, the
    # answer is certain; the solver's last bits are not.
    if not rounds.rhs["goal"][order].any():
        goal_chance = 0.0
    elif not rounds.short[order].any():
        goal_chance = 1.0
    else:
        goal_chance = min(1.0, max(0.0, solved["goal"]))
    return SimulatorOdds(goal_chance, solved["spins"], solved["final_balance"], states)
