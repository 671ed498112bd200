"""How long a live run is expected to last, worked out before it is played:
from the exact chain of its money rules, or where that is beyond the solver
from a short sample of its money model, when a bound says that the sample
itself is short. A run expected beyond LONG_RUN_HOURS at a real table, or
one with no forecast, is played only when the player says so."""
from dataclasses import dataclass
from typing import Protocol

from ..settings import LiveChoice

from . import live_odds, rules
from ..table.table import TableSettings, seconds_per_spin
from ..table.wheels import RecordedSpins
from .live_figures import Choice, spread
from .spin_time import run_seconds

# A day: about 3,500 spins at the stand-in's 25 seconds a spin.
LONG_RUN_HOURS = 24
# Every chip returns 36/37 of itself on average, and a run loses at most its
# max loss, so its stakes add up to about 37 max losses on average (a
# little more where rounding its shares favours the player); with every
# stake at least the starting one, that bounds the mean spins. The sample
# is taken only where this bound is small enough for it to be quick.
HOUSE_RETURN = 37
SAMPLED_RUNS = 1_000
SAMPLED_UP_TO = 10**6  # the bound on mean spins, beyond which nothing is sampled


@dataclass(frozen=True)
class Forecast:
    spins: float | None       # mean spins a run; None when not worked out
    spins_sd: float | None
    seconds_per_spin: float
    why_not: str | None       # why it is not exact (or not worked out), or None
    runs: int | None = None   # sampled runs, where it is sampled

    @property
    def seconds(self) -> float:
        if self.spins is None:
            raise ValueError("the run's length was not worked out")
        return run_seconds(self.spins, self.seconds_per_spin)

    @property
    def long(self) -> bool:
        return self.spins is None or self.seconds > 3600 * LONG_RUN_HOURS


def spins_bound(choice: Choice) -> float:
    """About the most spins a run lasts on average."""
    first = rules.first_stake(choice.starting_corners, choice.base_unit)
    return HOUSE_RETURN * round(choice.max_loss, 2) / first if first > 0 else float("inf")


def forecast(choice: Choice, seconds_per_spin: float, seed: int = 0) -> Forecast:
    """The forecast of a run of `choice` (a live_figures.Choice)."""
    try:
        odds = live_odds.exact_live_odds(*choice.model_args())
        return Forecast(odds.spins_mean, odds.spins_sd, seconds_per_spin, None)
    except ValueError as refused:
        # Only the budget's refusal leaves settings that a run can play.
        budget = isinstance(refused, live_odds.load().ExactRefused)
        why = str(refused)
    if not budget or spins_bound(choice) > SAMPLED_UP_TO:
        return Forecast(None, None, seconds_per_spin, why)
    sample = live_odds.live_odds(*choice.model_args(), runs=SAMPLED_RUNS, seed=seed)
    return Forecast(sample.spins.value, spread(sample.spins, SAMPLED_RUNS), seconds_per_spin,
                    why, runs=SAMPLED_RUNS)


class RunSettings(LiveChoice, Protocol):
    @property
    def betting_seconds(self) -> float: ...
    @property
    def spin_seconds(self) -> float: ...


def run_forecast(settings: RunSettings) -> Forecast:
    """How long a live run of a command's settings is expected to last."""
    return forecast(Choice.of(settings),
                    seconds_per_spin(settings.betting_seconds, settings.spin_seconds))


def recorded_hours(spins: RecordedSpins, betting_seconds: float, spin_seconds: float) -> float:
    """The longest a recorded history can last at a real table, in hours:
    the numbers of the table's board are never bet."""
    played = len(spins.numbers) - TableSettings().shown_results
    return played * seconds_per_spin(betting_seconds, spin_seconds) / 3600
