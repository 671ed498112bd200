"""The player's account at the table and the chips lying on the layout.

Chips leave the account when they are laid and come back with their
winnings when the spin settles; a chip the table refuses (over the table
maximum, more than the account holds, betting closed) is never laid and is
noted with its reason. Of the settled rounds and the refusals only the
latest are kept, beside their counts, so that a long run's memory does not
grow with its spins.
"""
import itertools
from collections import deque
from collections.abc import Mapping
from dataclasses import dataclass, field
from decimal import Decimal

from .layout import PAYOUT_TO_ONE

# A bet's place: ("corner" or "split", its numbers).
Position = tuple[str, frozenset[int]]

# How many of the latest rounds and refusals are kept: more than one spin makes.
RECENT = 256

# Why the table refuses a chip.
OVER_MAXIMUM = "over the table maximum"
NO_BALANCE = "not enough balance"


@dataclass
class Round:
    """One settled spin as the table saw it."""
    number: int
    staked: Decimal
    returned: Decimal
    layout: dict[Position, Decimal]
    balance: Decimal

    @property
    def net(self) -> Decimal:
        return self.returned - self.staked


@dataclass
class Refusal:
    action: str
    position: Position | tuple[Position, ...] | tuple[()]
    amount: Decimal
    reason: str


@dataclass
class Ledger:
    balance: Decimal
    # position -> amount; a position is ("corner"|"split", frozenset of numbers)
    layout: dict[Position, Decimal] = field(default_factory=dict)
    last_layout: dict[Position, Decimal] = field(default_factory=dict)
    rounds: deque[Round] = field(default_factory=lambda: deque(maxlen=RECENT))
    refusals: deque[Refusal] = field(default_factory=lambda: deque(maxlen=RECENT))
    settled: int = 0            # rounds settled since the table opened
    refused: int = 0            # chips (or repeat and double presses) refused
    first_refusal: Refusal | None = None

    def staked(self) -> Decimal:
        return sum(self.layout.values(), Decimal(0))

    def lay(self, position: Position, amount: Decimal, limit: Decimal,
            action: str = "chip") -> bool:
        """Adds `amount` on `position` unless the table refuses it; tells
        whether it was laid."""
        reason = None
        if self.layout.get(position, 0) + amount > limit:
            reason = OVER_MAXIMUM
        elif amount > self.balance:
            reason = NO_BALANCE
        if reason:
            self.refuse(action, position, amount, reason)
            return False
        self.layout[position] = self.layout.get(position, Decimal(0)) + amount
        self.balance -= amount
        return True

    def refuse(self, action: str, position: Position | tuple[Position, ...] | tuple[()],
               amount: Decimal, reason: str) -> None:
        refusal = Refusal(action, position, amount, reason)
        self.refusals.append(refusal)
        self.refused += 1
        if self.first_refusal is None:
            self.first_refusal = refusal

    def since(self, settled: int, refused: int) -> tuple[list[Round], list[Refusal]]:
        """The rounds and refusals that came after the counts given."""
        return _latest(self.rounds, self.settled - settled), _latest(self.refusals,
                                                                      self.refused - refused)

    def lay_all(self, bets: Mapping[Position, Decimal], limits: Mapping[str, Decimal],
                action: str) -> bool:
        """Lays a whole set of bets or none of them (the table's repeat and
        double controls act on the layout as one)."""
        total = sum(bets.values(), Decimal(0))
        over = [p for p, a in bets.items() if self.layout.get(p, 0) + a > limits[p[0]]]
        reason = OVER_MAXIMUM if over else NO_BALANCE if total > self.balance else None
        if reason:
            self.refuse(action, tuple(sorted(bets, key=_order)), total, reason)
            return False
        for position, amount in bets.items():
            self.layout[position] = self.layout.get(position, Decimal(0)) + amount
        self.balance -= total
        return True

    def settle(self, number: int) -> Round:
        """Pays the winning positions and clears the layout; the layout is
        kept for the repeat control when something was bet."""
        staked = self.staked()
        returned = sum((amount * (PAYOUT_TO_ONE[kind] + 1)
                        for (kind, numbers), amount in self.layout.items()
                        if number in numbers), Decimal("0.00"))
        self.balance += returned
        record = Round(number, staked, returned, dict(self.layout), self.balance)
        self.rounds.append(record)
        self.settled += 1
        if self.layout:
            self.last_layout = dict(self.layout)
        self.layout = {}
        return record


def _order(position: Position) -> tuple[str, list[int]]:
    kind, numbers = position
    return kind, sorted(numbers)


def _latest[T](entries: deque[T], n: int) -> list[T]:
    return list(itertools.islice(entries, max(0, len(entries) - n), None)) if n > 0 else []
