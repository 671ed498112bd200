"""The chips a live run's first spin lays, laid on a fresh ledger by the
table's own rules, and the first of them that the table refuses.

The first spin bets its starting corners, each with r(stake / level) broken
into the host's chips; every corner gets the same chips, one chip value
after another. The strategy's own limit test (a sixth of the stake against
the corner maximum) can pass while one of these chips does not fit."""
from dataclasses import dataclass
from decimal import Decimal

from ..table import chips, layout
from ..table.ledger import OVER_MAXIMUM, Ledger
from ..table.money import to_money
from . import rules

# Corners for the first spin's one to three: which ones the strategy picks
# does not change the chips each gets.
CORNERS = (1, 4, 7)
UNDER_SMALLEST = "under the smallest chip"


@dataclass(frozen=True)
class FirstSpin:
    share: Decimal          # what each starting corner gets
    chips: tuple[tuple[Decimal, int], ...]  # (chip, count) of one corner's share, largest first


@dataclass(frozen=True)
class RefusedChip:
    chip: Decimal           # the chip's value, or the share itself when no chip makes it
    holding: Decimal        # what its corner would hold with it
    limit: Decimal          # the limit it breaks
    reason: str             # the ledger's reason


def first_spin(starting_corners: int, base_unit: float) -> FirstSpin:
    """The first spin's share per corner and its chips, as the strategy
    computes the share (the interpreter's numbers and round(x, 2))."""
    stake = rules.first_stake(starting_corners, base_unit)
    share = to_money(round(stake / starting_corners, 2))
    parts = tuple(chips.combination(share)) if share >= chips.CHIPS[-1] else ()
    return FirstSpin(share, parts)


def refused_chip(starting_corners: int, base_unit: float, bankroll: float,
                 corner_max: float) -> RefusedChip | None:
    """The first chip of the first spin that the table refuses, or None."""
    spin = first_spin(starting_corners, base_unit)
    smallest = chips.CHIPS[-1]
    if spin.share < smallest:
        return RefusedChip(spin.share, spin.share, smallest, UNDER_SMALLEST)
    ledger = Ledger(to_money(bankroll))
    limit = to_money(corner_max)
    for chip, count in spin.chips:
        for smallest_number in CORNERS[:starting_corners]:
            position = ("corner", layout.corner_numbers(smallest_number))
            for _ in range(count):
                holding = ledger.layout.get(position, Decimal(0)) + chip
                balance = ledger.balance
                if not ledger.lay(position, chip, limit):
                    reason = ledger.refusals[-1].reason
                    return RefusedChip(chip, holding,
                                       limit if reason == OVER_MAXIMUM else balance, reason)
    return None
