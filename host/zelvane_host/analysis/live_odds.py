"""The live strategy's own odds: many runs of the native model of its money
rules (zelvane_odds), on the model's own seeded wheel."""
from dataclasses import dataclass

from . import intervals
from ..utils import modules

# Runs per native call: the progress bar moves and the interpreter answers
# signals between calls, and the result depends on the seed and the number
# of runs only.
CHUNK = 1 << 16


@dataclass(frozen=True)
class LiveOdds:
    runs: int
    goal: intervals.Interval  # the run reported "Won"
    loss_floor: intervals.Interval  # "Lost"
    table_limit: intervals.Interval  # "Table Limit"
    tied: intervals.Interval  # stopped at the floor with the balance it started with
    spins: intervals.Interval  # spins per run
    profit: intervals.Interval  # final balance less the starting one


def load():
    return modules.load("zelvane_odds", ("live_runs", "live_trace"))


def live_odds(base_unit, initial_balance, goal, max_loss, starting_corners, coverage,
              corner_maximum, runs=10**6, seed=0, progress=None):
    if runs < 1:
        raise ValueError(f"runs must be at least 1, not {runs}")
    model = load()
    totals = [0] * 8
    done, stream = 0, 0
    while done < runs:
        n = min(CHUNK, runs - done)
        part = model.live_runs(base_unit, initial_balance, goal, max_loss, starting_corners,
                               coverage, corner_maximum, n, seed, stream)
        totals = [a + b for a, b in zip(totals, part)]
        done += n
        stream += 1
        if progress is not None:
            progress.advance(n)
    won, lost, limit, tied, spins, spins_sq, profit, profit_sq = totals
    return LiveOdds(runs, intervals.wilson(won, runs), intervals.wilson(lost, runs),
                    intervals.wilson(limit, runs), intervals.wilson(tied, runs),
                    intervals.mean(spins, spins_sq, runs), intervals.mean(profit, profit_sq, runs))
