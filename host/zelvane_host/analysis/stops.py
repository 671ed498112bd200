"""The three tests that keep a live run going, read back from its figures so
that the command can say which one ended a run, or why a run cannot start.

The tests are the strategy's own (rules.first_stop), in its order and with
its arithmetic (the interpreter's numbers and round(x, 2)), so that an
equality at the edge is decided as the run decided it."""
from collections.abc import Callable
from dataclasses import dataclass

from . import rules
from ..utils.wording import amount


@dataclass(frozen=True)
class Figures:
    """A live run's money at one loop test: its settings, as the strategy
    rounds them, and its balance and next stake."""
    bankroll: float
    goal: float
    max_loss: float
    balance: float
    stake: float
    corner_max: float

    # The settings as the run keeps them.
    @property
    def initial_balance(self) -> float:
        return round(self.bankroll, 2)

    @property
    def floor(self) -> float:
        return rules.floor_line(self.initial_balance, round(self.max_loss, 2))

    @property
    def target(self) -> float:
        return rules.goal_line(self.initial_balance, round(self.goal, 2))

    @property
    def share(self) -> float:
        return rules.corner_share(self.stake)


@dataclass(frozen=True)
class Stop:
    name: str
    why: Callable[[Figures, str], str]  # Figures, "next" or "first" -> the sentence


# The sentence for each of the strategy's stop tests, by its name.
WHY: dict[str, Callable[[Figures, str], str]] = {
    "loss floor": lambda f, which: f"the {which} stake {amount(f.stake)} would take the balance "
                                   f"{amount(f.balance)} below the loss floor {amount(f.floor)}",
    "goal": lambda f, which: f"the balance {amount(f.balance)} reached the target balance "
                             f"{amount(f.target)}",
    "table limit": lambda f, which: f"the per-corner share {amount(f.share)} of the {which} "
                                    f"stake {amount(f.stake)} is above the table's corner "
                                    f"maximum {amount(f.corner_max)}",
}


def first_stop(figures: Figures) -> Stop | None:
    """The first test that fails, as the run's loop asks them, or None."""
    index = rules.first_stop(figures.balance, figures.initial_balance, round(figures.goal, 2),
                             round(figures.max_loss, 2), figures.stake, figures.corner_max)
    if index is None:
        return None
    name = rules.STOPS[index]
    return Stop(name, WHY[name])
