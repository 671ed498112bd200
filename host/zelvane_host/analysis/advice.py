"""The advisor's choices: every setting the player has for the money and the
table maximum, and the orders the player may rank them by."""
from collections.abc import Callable
from dataclasses import dataclass
from typing import Protocol

from ..settings import Money
from ..table.table import TableSettings
from . import rules
from .live_figures import Choice, LiveFigures, corner_maximum


@dataclass(frozen=True)
class Criterion:
    says: str        # how the sorted table names its order
    key: Callable[[LiveFigures], float]  # a number, smallest best


class AdviceSettings(Money, Protocol):
    @property
    def straight_max(self) -> float: ...


# The player's choice of order, best first.
CRITERIA = {
    "goal": Criterion("the chance of the goal, highest first", lambda f: -f.goal.value),
    "floor": Criterion("the chance of the loss floor, lowest first",
                       lambda f: f.loss_floor.value),
    "loss": Criterion("the mean loss a run, smallest first", lambda f: -f.profit.value),
    "spin-loss": Criterion("the mean loss a spin, smallest first", lambda f: -f.per_spin),
    "spins": Criterion("the mean spins a run, fewest first", lambda f: f.spins.value),
}


def choices(args: "AdviceSettings") -> list[Choice]:
    """Every choice, by starting corners, then coverage, then base unit."""
    cap = corner_maximum(args.straight_max)
    return [Choice(unit, args.bankroll, args.goal, args.max_loss, corners, coverage, cap)
            for corners in rules.STARTING_COUNTS for coverage in rules.COVERAGES
            for unit in TableSettings().base_units]


def ranked(figures: list[LiveFigures], by: str) -> list[LiveFigures]:
    """The choices that play, best first (ties in the order of `choices`),
    then those that cannot start."""
    playing = [f for f in figures if not f.choice.cannot_start()]
    return (sorted(playing, key=CRITERIA[by].key)
            + [f for f in figures if f.choice.cannot_start()])
