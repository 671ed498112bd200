"""The live strategy's own odds: many runs of the native model of its money
rules (zelvane_odds), on the model's own seeded wheel, spread over the
machine's cores; or the model's chain solved exactly, on one native pool
for many choices, where it fits in the memory limit."""
import os
from collections.abc import Sequence
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass
from types import ModuleType
from typing import Any

from ..utils.progress import Progress

from . import intervals
from ..utils import modules

# Runs per native call: one stream of the wheel each, few enough that 10**6
# runs share out evenly over many cores. The progress bar moves and the
# interpreter answers signals between calls, and the result depends on the
# seed and the number of runs only, however many threads play them.
CHUNK = 1 << 14


@dataclass(frozen=True)
class LiveOdds:
    runs: int
    goal: intervals.Interval  # the run reported "Won"
    loss_floor: intervals.Interval  # "Lost"
    table_limit: intervals.Interval  # "Table Limit"
    tied: intervals.Interval  # stopped at the floor with the balance it started with
    spins: intervals.Interval  # spins per run
    profit: intervals.Interval  # final balance less the starting one


@dataclass(frozen=True)
class ExactLiveOdds:
    goal: float
    loss_floor: float
    table_limit: float
    tied: float
    spins_mean: float
    spins_sd: float
    profit_mean: float
    profit_sd: float
    states: int  # playing states of the chain, every tier
    tiers: int  # best balances the run reaches
    inner_states: int  # states of one tier at most
    goal_curve: list[tuple[float, float]] | None = None  # [(goal, chance)], when asked
    # {ending: [(final balance, chance)]}, when asked
    distribution: dict[str, list[tuple[float, float]]] | None = None


# The first seven arguments of live_odds: the money, the choice and the corner maximum.
ModelArgs = tuple[float, float, float, float, int, int, float]


def load() -> ModuleType:
    return modules.load("zelvane_odds", ("live_runs", "live_trace", "live_exact",
                                         "live_exact_many"))


def cores() -> int:
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


def live_odds(base_unit: float, initial_balance: float, goal: float, max_loss: float,
              starting_corners: int, coverage: int, corner_maximum: float, runs: int = 10**6,
              seed: int = 0, progress: Progress | None = None,
              threads: int | None = None) -> LiveOdds:
    return live_odds_many([(base_unit, initial_balance, goal, max_loss, starting_corners,
                            coverage, corner_maximum)], runs, seed, progress, threads)[0]


def live_odds_many(settings: Sequence[ModelArgs], runs: int = 10**6, seed: int = 0,
                   progress: Progress | None = None,
                   threads: int | None = None) -> list[LiveOdds]:
    """`live_odds` for each of `settings` (tuples of its first seven
    arguments), the streams of them all on one pool, so that few runs of
    many settings still keep every core busy; each the same as its own call."""
    if runs < 1:
        raise ValueError(f"runs must be at least 1, not {runs}")
    model = load()
    sizes = [min(CHUNK, runs - done) for done in range(0, runs, CHUNK)]
    jobs = [(which, number) for which in range(len(settings)) for number in range(len(sizes))]

    def stream(job: tuple[int, int]) -> Any:
        which, number = job
        return model.live_runs(*settings[which], sizes[number], seed, number)

    totals = [[0] * 8 for _ in settings]
    pool = ThreadPoolExecutor(max_workers=max(1, min(threads or cores(), len(jobs))))
    try:
        # In stream order, so that the float sums do not depend on the threads.
        for (which, number), part in zip(jobs, pool.map(stream, jobs)):
            totals[which] = [a + b for a, b in zip(totals[which], part)]
            if progress is not None:
                progress.advance(sizes[number])
    finally:
        # An interrupt leaves at once: the streams not yet begun are dropped.
        pool.shutdown(cancel_futures=True)
    return [summed(runs, *total) for total in totals]


def summed(runs: int, won: int, lost: int, limit: int, tied: int, spins: float,
           spins_sq: float, profit: float, profit_sq: float) -> LiveOdds:
    return LiveOdds(runs, intervals.wilson(won, runs), intervals.wilson(lost, runs),
                    intervals.wilson(limit, runs), intervals.wilson(tied, runs),
                    intervals.mean(spins, spins_sq, runs), intervals.mean(profit, profit_sq, runs))


def exact_live_odds(base_unit: float, initial_balance: float, goal: float, max_loss: float,
                    starting_corners: int, coverage: int, corner_maximum: float,
                    memory: int | None = None, threads: int | None = None,
                    goal_curve: bool = False, distribution: bool = False) -> ExactLiveOdds:
    """The model's chain solved without sampling; raises the model's
    ExactRefused, saying why, where the chain is beyond the memory limit
    (ExactTooLarge) or the solver."""
    figures = load().live_exact(base_unit, initial_balance, goal, max_loss, starting_corners,
                                coverage, corner_maximum, memory=memory, threads=threads,
                                goal_curve=goal_curve, distribution=distribution)
    return ExactLiveOdds(**figures)


def exact_live_odds_many(settings: Sequence[ModelArgs], memory: int | None = None,
                         threads: int | None = None,
                         spread: bool = True) -> list[ExactLiveOdds | ValueError]:
    """`exact_live_odds` for each of `settings`, every choice's tiers on one
    native pool within one memory limit; each answer is the figures, or the
    error that refused them. spread=False: no spins' standard deviation
    (nan), for a third of the work."""
    if not settings:
        return []
    answers = load().live_exact_many(settings, memory=memory, threads=threads or cores(),
                                     spread=spread)
    return [a if isinstance(a, ValueError) else ExactLiveOdds(**a) for a in answers]
