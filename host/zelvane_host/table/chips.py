"""The table's chips: breaking a stake into chips and planning a layout that
uses the table's double control."""
from decimal import Decimal

from .money import CENT, to_money, to_number

# Largest first. The set is canonical (greedy gives the fewest chips), which
# the tests check against an exhaustive search.
CHIPS = tuple(Decimal(v) for v in (
    "1000", "500", "100", "25", "10", "5", "2", "1", "0.5", "0.1", "0.05", "0.01"))


def chip_value(value: object) -> Decimal:
    """The chip of the host's value; a value that is no chip is refused, as
    the table has no button for it."""
    amount = to_money(value)
    if amount not in CHIPS:
        raise ValueError(f"the table has no {value!r} chip")
    return amount


def combination(amount: Decimal, chips: tuple[Decimal, ...] = CHIPS
                ) -> list[tuple[Decimal, int]]:
    """Fewest chips adding up exactly to `amount`: [(chip, count), ...]
    largest chip first, counts above zero."""
    rest, parts = amount, []
    for chip in chips:
        count, rest = divmod(rest, chip)
        if count:
            parts.append((chip, int(count)))
    if rest:
        raise ValueError(f"{amount} cannot be made of chips")
    return parts


def find_best_combination(amount: object) -> dict[int | float, int]:
    """The host's answer: a dict chip value -> count, largest chip first."""
    return {to_number(chip): count for chip, count in combination(to_money(amount))}


def doubling_plan(share: Decimal, chips: tuple[Decimal, ...] = CHIPS
                  ) -> tuple[list[Decimal], list[int]] | None:
    """A cheaper way to lay `share` on each of several positions: one chip
    doubled `d` times, then single chips for the rest. Returns (chips, doubles)
    or None when plain chips need no more clicks than the plan."""
    plain = sum(count for _, count in combination(share, chips))
    best: tuple[int, list[Decimal], list[int]] | None = None
    for chip in chips:
        doubled, d = chip * 2, 1
        while doubled <= share:
            rest = combination(share - doubled, chips)
            clicks = 1 + sum(count for _, count in rest)
            if clicks < plain and (best is None or clicks + d < best[0]):
                steps = [chip] + [c for c, count in rest for _ in range(count)]
                best = (clicks + d, steps, [d] + [0] * (len(steps) - 1))
            doubled, d = doubled * 2, d + 1
    return None if best is None else (best[1], best[2])


def optimize_bet_placement(count: int, total: object
                           ) -> str | tuple[list[int | float], list[int]]:
    """The host's placement plan for `total` spread evenly over `count`
    positions: "Old way" (lay plain chips), or ([chip per step], [doublings
    after each step])."""
    amount = to_money(total)
    if count < 1:
        return "Old way"
    share = amount / count
    if share != share.quantize(CENT) or share <= 0:
        return "Old way"
    plan = doubling_plan(share.quantize(CENT))
    if plan is None:
        return "Old way"
    steps, doubles = plan
    return [to_number(c) for c in steps], doubles
