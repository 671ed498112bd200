"""The three tests that keep a live run going, read back from its figures so
that the command can say which one ended a run, or why a run cannot start.

The tests are the strategy's own, in its order and with its arithmetic (the
interpreter's numbers and round(x, 2)), so that an equality at the edge is
decided as the run decided it."""
from dataclasses import dataclass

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

    @property
    def floor(self):
        return round(self.bankroll, 2) - round(self.max_loss, 2)

    @property
    def target(self):
        return round(self.bankroll, 2) + round(self.goal, 2)

    @property
    def share(self):
        return round(self.stake / 6, 2)


@dataclass(frozen=True)
class Stop:
    name: str
    holds: object   # Figures -> the run goes on
    why: object     # Figures, "next" or "first" -> the sentence naming the stop


STOPS = (
    Stop("loss floor",
         lambda f: f.balance >= f.floor + round(f.stake, 2),
         lambda f, which: f"the {which} stake {amount(f.stake)} would take the balance "
                          f"{amount(f.balance)} below the loss floor {amount(f.floor)}"),
    Stop("goal",
         lambda f: f.balance < f.target,
         lambda f, which: f"the balance {amount(f.balance)} reached the target balance "
                          f"{amount(f.target)}"),
    Stop("table limit",
         lambda f: f.share <= f.corner_max,
         lambda f, which: f"the per-corner share {amount(f.share)} of the {which} stake "
                          f"{amount(f.stake)} is above the table's corner maximum "
                          f"{amount(f.corner_max)}"),
)


def first_stop(figures):
    """The first test that fails, as the run's loop asks them, or None."""
    return next((stop for stop in STOPS if not stop.holds(figures)), None)
