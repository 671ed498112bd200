"""A simulated European single-zero table with a betting window.

Each round: the window is open for `betting_seconds`, then the ball spins for
`spin_seconds`; when it lands the round settles, the number joins the table's
history and the next window opens at once. Time is the shared clock's, so the
window moves on whenever the caller sleeps, and the host calls that wait for
the table (`can_I_bet`, `bet_time_closed`) sleep on that clock.
"""
from collections import deque
from collections.abc import Callable, Mapping
from dataclasses import dataclass
from decimal import Decimal
from typing import Protocol

from . import chips
from . import layout
from .ledger import Ledger, Position, Round
from .money import to_money, to_number
from .wheels import Wheel, remaining, seeded_wheel

# Results the table can still tell (`result(i)`) after many spins.
KEPT_RESULTS = 1000
# Rounds a live run's first spin uses up: the one whose close it waits for
# while it reads the board, then the one it bets.
FIRST_SPIN_ROUNDS = 2
# What a table that has run out of numbers answers for its maxima: below any
# stake, so that the strategy's table-limit test ends its run before a pass
# that could not be settled.
CLOSED_MAXIMUM = -1


@dataclass(frozen=True)
class TableSettings:
    casino: str = "Simulated"
    table: str = "European"
    currency: str = "EUR"
    seed: int = 0
    balance: Decimal = Decimal("200")
    straight_max: Decimal = Decimal("100")
    betting_seconds: float = 15.0
    spin_seconds: float = 10.0
    # No new bets are started with less than this left in the window.
    last_call_seconds: float = 3.0
    # How long the host waits for the table before answering "no".
    patience_seconds: float = 60.0
    shown_results: int = 20
    base_units: tuple[float, ...] = (0.1, 0.2, 0.5, 1, 2, 5)


class Clock(Protocol):
    """The time the table keeps: the host's clock, real or virtual."""
    def time(self) -> float: ...
    def sleep(self, seconds: float) -> None: ...


def seconds_per_spin(betting_seconds: float | None = None,
                     spin_seconds: float | None = None) -> float:
    """A spin's time at a real table: one round of the stand-in's table, its
    betting window and then the spin."""
    return ((TableSettings.betting_seconds if betting_seconds is None else betting_seconds)
            + (TableSettings.spin_seconds if spin_seconds is None else spin_seconds))


class Table:
    def __init__(self, settings: TableSettings, clock: Clock,
                 on_settle: Callable[[Round], None] | None = None,
                 wheel: Wheel | None = None) -> None:
        self.settings = settings
        self.clock = clock
        self.on_settle = on_settle
        self.wheel: Wheel = wheel or seeded_wheel(settings.seed)
        # A recorded wheel's numbers can run out; the table then lands no
        # more rounds and closes.
        self.out_of_numbers = False
        # Newest first, and only the latest KEPT_RESULTS: a long run's table
        # does not grow with its spins.
        self.history = deque((self._draw() for _ in range(settings.shown_results)),
                             maxlen=max(KEPT_RESULTS, settings.shown_results))
        self.ledger = Ledger(to_money(settings.balance))
        self.selected_chip: Decimal | None = None
        self.maxima = tuple(to_money(settings.straight_max) * m for m in layout.MAX_BET_MULTIPLES)
        self.limits = dict(zip(layout.MAX_BET_KINDS, self.maxima))
        self.clicks = 0
        self._open_round(clock.time())

    # The window.

    def _draw(self) -> int:
        return self.wheel.randrange(layout.POCKETS)

    def _numbers_for_next_spin(self) -> int:
        """The numbers the strategy's next pass uses up: the board's first
        round, which it watches, and the round it bets; later, the round
        open now, or also the one it waits out when too little is left of
        this window."""
        if not self.ledger.settled:
            return FIRST_SPIN_ROUNDS
        return 1 if self.closes_at - self.clock.time() >= self.settings.last_call_seconds else 2

    @property
    def closed(self) -> bool:
        """No round is left to play: a recording is played out, or has too
        few numbers left for another spin."""
        left = remaining(self.wheel)
        return self.out_of_numbers or (left is not None and left < self._numbers_for_next_spin())

    def _open_round(self, at: float) -> None:
        self.closes_at = at + self.settings.betting_seconds
        self.lands_at = self.closes_at + self.settings.spin_seconds

    def _catch_up(self) -> None:
        while not self.out_of_numbers and self.clock.time() >= self.lands_at:
            if remaining(self.wheel) == 0:
                self.out_of_numbers = True
                return
            landed = self.lands_at
            number = self._draw()
            self.history.appendleft(number)
            record = self.ledger.settle(number)
            if self.on_settle:
                self.on_settle(record)
            self._open_round(landed)

    def is_open(self) -> bool:
        self._catch_up()
        return self.clock.time() < self.closes_at

    def _wait_until(self, moment: float) -> bool:
        """Sleeps until `moment` if that is within the host's patience."""
        wait = moment - self.clock.time()
        if wait > self.settings.patience_seconds:
            self.clock.sleep(self.settings.patience_seconds)
            return False
        if wait > 0:
            self.clock.sleep(wait)
        return True

    def can_bet(self) -> bool:
        """True once a window is open with time enough to bet in it."""
        self._catch_up()
        if self.out_of_numbers:
            return False
        if self.closes_at - self.clock.time() >= self.settings.last_call_seconds:
            # Only a round that a number is left for can be bet.
            return remaining(self.wheel) != 0
        if not self._wait_until(self.lands_at):
            return False
        self._catch_up()
        return not self.out_of_numbers

    def betting_closed(self) -> bool:
        """True once the current window has closed."""
        if not self.is_open():
            return True
        if not self._wait_until(self.closes_at):
            return False
        return not self.is_open()

    def result(self, i: int) -> int:
        self._catch_up()
        if not isinstance(i, int) or not 1 <= i <= len(self.history):
            raise IndexError(f"the table shows results 1 to {len(self.history)}, not {i!r}")
        return self.history[i - 1]

    # Chips.

    def select_chip(self, value: object) -> None:
        self.selected_chip = chips.chip_value(value)

    def _lay(self, position: Position, action: str) -> None:
        self.clicks += 1
        if self.selected_chip is None:
            raise RuntimeError("no chip selected before clicking the layout")
        if not self.is_open():
            self.ledger.refuse(action, position, self.selected_chip, "betting closed")
            return
        self.ledger.lay(position, self.selected_chip, self.limits[position[0]], action)

    def click_corner(self, smallest: int) -> None:
        self._lay(("corner", layout.corner_numbers(smallest)), "corner")

    def click_split(self, first: int, second: int) -> None:
        self._lay(("split", layout.split_numbers(first, second)), "split")

    def _lay_all(self, bets: Mapping[Position, Decimal], action: str) -> None:
        self.clicks += 1
        if not bets:
            self.ledger.refuse(action, (), Decimal(0), "nothing to " + action)
        elif not self.is_open():
            self.ledger.refuse(action, (), sum(bets.values(), Decimal(0)), "betting closed")
        else:
            self.ledger.lay_all(bets, self.limits, action)

    def repeat(self) -> None:
        self._lay_all(dict(self.ledger.last_layout), "repeat")

    def double(self) -> None:
        self._lay_all(dict(self.ledger.layout), "double")

    def max_bets(self) -> list[int | float]:
        if remaining(self.wheel) is not None:
            self._catch_up()  # to know which round the next pass would play
        if self.closed:
            return [CLOSED_MAXIMUM] * len(self.maxima)
        return [to_number(m) for m in self.maxima]
