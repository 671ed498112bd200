"""The live strategy's own odds: many runs of the native model of its money
rules (zelvane_odds), on the model's own seeded wheel, spread over the
machine's cores; or the model's chain solved exactly, on one native pool
for many choices, where it fits in the memory limit."""
import os
import threading
from collections.abc import Sequence
from dataclasses import dataclass
from types import ModuleType
from typing import Any

from ..utils.progress import Progress

from . import intervals
from ..utils import modules

# Runs per native call: one stream of the wheel each. Short streams share
# out evenly over many cores, so that the last of them ends soon after the
# others, and cost little to hand over: a call plays a few thousand spins
# at least. The progress bar moves as streams end, and the result depends
# on the seed and the number of runs only, however many threads play them.
CHUNK = 1 << 8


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
                                         "live_exact_many", "Cancel"))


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
    many settings still keep every core busy; each the same as its own call.
    An interrupt stops every stream at once: KeyboardInterrupt, with a note
    of how many runs were played."""
    if runs < 1:
        raise ValueError(f"runs must be at least 1, not {runs}")
    model = load()
    sizes = [min(CHUNK, runs - done) for done in range(0, runs, CHUNK)]
    # The longest streams first, so that no long one is left to run alone
    # at the end.
    jobs = [(which, number) for which in longest_first(settings)
            for number in range(len(sizes))]
    parts: list[list[Any]] = [[None] * len(sizes) for _ in settings]
    cancel = model.Cancel()
    workers_count = max(1, min(threads or cores(), len(jobs)))
    # Each worker takes the next streams until none is left, many at once
    # while many are left and one at a time at the end (a call for each
    # short stream would spend more time handing the interpreter's lock
    # around than playing); each stream's sums are its own whatever call
    # played it.
    taken = [0]
    lock = threading.Lock()
    played: list[int] = []
    failed: list[BaseException] = []

    def next_streams() -> tuple[int, int, int] | None:
        with lock:
            first = taken[0]
            if first >= len(jobs) or cancel.is_set():
                return None
            which, number = jobs[first]
            count = max(1, min(MOST_GROUPED, (len(jobs) - first) // (GROUPING * workers_count)))
            # Within one setting, and of one size: the short last stream alone.
            same = sum(1 for n in range(number, number + count)
                       if n < len(sizes) and sizes[n] == sizes[number])
            taken[0] = first + same
            return which, number, same

    def work() -> None:
        try:
            play_streams()
        finally:
            with lock:
                running[0] -= 1
                if not running[0]:
                    ended.set()

    def play_streams() -> None:
        while (streams := next_streams()) is not None:
            which, number, count = streams
            try:
                sums = model.live_runs(*settings[which], sizes[number], seed, number, cancel,
                                       count)
            except BaseException as error:  # told on the calling thread
                failed.append(error)
                cancel.set()
                return
            parts[which][number:number + count] = sums
            played.append(sizes[number] * count)

    # Waited for through an event, not Thread.join: a join that Ctrl-C
    # interrupts marks a running thread as ended.
    running, ended = [workers_count], threading.Event()
    workers = [threading.Thread(target=work, daemon=True) for _ in range(workers_count)]
    for worker in workers:
        worker.start()
    shown = 0
    try:
        while not ended.wait(PROGRESS_SECONDS):
            now = sum(played)
            if progress is not None and now > shown:
                progress.advance(now - shown)
                shown = now
    except BaseException as stop:
        # Native workers see no signal: the Cancel stops them within
        # milliseconds, and the pool is left once they have.
        cancel.set()
        ended.wait()
        for worker in workers:
            worker.join()
        if isinstance(stop, KeyboardInterrupt):
            stop.add_note(f"sampling stopped after {sum(played):,} of "
                          f"{runs * len(settings):,} runs")
        raise
    for worker in workers:
        worker.join()
    if progress is not None and sum(played) > shown:
        progress.advance(sum(played) - shown)
    if failed:
        raise next((e for e in failed if not isinstance(e, model.Cancelled)), failed[0])
    # Summed in stream order, so that the float sums do not depend on the
    # threads.
    return [summed(runs, *map(sum, zip(*each))) for each in parts]


# How often the progress bar is brought up to the streams played.
PROGRESS_SECONDS = 0.05
# A call takes this share of the streams left per worker: its first calls
# long, its last ones a stream each.
GROUPING = 4
MOST_GROUPED = 1 << 12


def longest_first(settings: Sequence[ModelArgs]) -> list[int]:
    """The settings' indices, those whose runs last longest first: a run
    lasts for about as many spins as the base units between the loss floor
    and the goal."""
    def span(which: int) -> float:
        base_unit, _, goal, max_loss = settings[which][:4]
        return (goal + max_loss) / base_unit
    return sorted(range(len(settings)), key=span, reverse=True)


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
