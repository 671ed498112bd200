"""Spin-by-spin comparison of the table's ledger with the strategy's own
bookkeeping, naming the cause of every difference.

The strategy books each spin from its stake and fixed payout multiples; the
table books the chips that actually lie on the layout. For each settled spin
the stake the strategy deducted (the stake it announced after the spin
before) and the payout it booked (its balance change plus that stake) are
set against the chips laid and the chips paid.
"""
from collections.abc import Iterable
from dataclasses import dataclass
from decimal import Decimal

from ..table.ledger import Position, Refusal, Round

from . import rules
from ..table.money import to_money

ZERO = Decimal("0.00")


@dataclass
class Spin:
    """One settled spin as seen from both sides."""
    rounds: list[Round]   # table rounds settled since the spin before
    balance: Decimal      # the strategy's balance after the spin
    stake: Decimal        # the stake the strategy deducted for this spin
    level: int            # the level the spin was bet at
    refusals: list[Refusal]  # chips the table refused during the spin


@dataclass
class Difference:
    spin: int
    amount: Decimal
    cause: str


def in_units(level: int) -> bool:
    """Whether a level's stake is cut into units (corners and splits) rather
    than shares."""
    return rules.level(level).layout == "units"


def stake_units(level: int, coverage: int) -> int:
    """Stake units on the layout at a units level: the level's units at the
    coverage (corner units per corner, one per split)."""
    return rules.level(level).units[rules.coverage_column(coverage)]


def booked_payout(staked: Decimal, number: int, layout: Iterable[Position], level: int,
                  coverage: int) -> tuple[Decimal, int]:
    """What the strategy books for a hit at a units level, computed as it
    does: the share is the stake over the level's units at the widest
    coverage (13, 14 or 15 by level), whatever lies on the table; corners are
    paid before splits."""
    row = rules.level(level)
    divisor = row.units[-1]
    bet = float(staked)
    if any(kind == "corner" and number in numbers for kind, numbers in layout):
        share = round(float(row.corner_units) * bet / divisor, 2)
        return to_money(rules.CORNER_PAYOUT * share), divisor
    if any(kind == "split" and number in numbers for kind, numbers in layout):
        return to_money(rules.SPLIT_PAYOUT * round(1.0 * bet / divisor, 2)), divisor
    return ZERO, divisor


def explain(spin: Spin, n: int, previous_balance: Decimal, coverage: int) -> list[Difference]:
    staked = sum((r.staked for r in spin.rounds), ZERO)
    returned = sum((r.returned for r in spin.rounds), ZERO)
    booked = spin.balance - previous_balance + spin.stake
    found = []
    if staked != spin.stake:
        if spin.refusals:
            reasons = sorted({f.reason for f in spin.refusals})
            cause = f"the table refused chips ({', '.join(reasons)})"
        elif staked == 0:
            cause = "stake booked but no chips laid"
        else:
            cause = f"chips laid ({staked}) differ from the stake booked ({spin.stake})"
        found.append(Difference(n, spin.stake - staked, cause))
    if returned != booked:
        played = spin.rounds[-1] if spin.rounds else None
        cause = "payout differs from the chips paid"
        if played is not None and in_units(spin.level):
            expected, divisor = booked_payout(spin.stake, played.number, played.layout,
                                              spin.level, coverage)
            units = stake_units(spin.level, coverage)
            if expected == booked and units != divisor:
                cause = (f"payout booked on 1/{divisor} shares with {units} stake units "
                         f"on the table (coverage {coverage})")
        found.append(Difference(n, returned - booked, cause))
    return found


def reconcile(spins: Iterable[Spin], initial_balance: object,
              coverage: int) -> list[Difference]:
    """Every difference between the two books, spin by spin."""
    previous = to_money(initial_balance)
    differences: list[Difference] = []
    for n, spin in enumerate(spins, start=1):
        differences += explain(spin, n, previous, coverage)
        previous = spin.balance
    return differences

