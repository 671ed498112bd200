"""The European single-zero layout: which numbers a bet covers and what it
pays. Numbers 1 to 36 stand in rows of three (1 2 3 / 4 5 6 / ...)."""

# Winnings per unit staked, the stake itself coming back on top.
PAYOUT_TO_ONE = {"straight": 35, "split": 17, "street": 11, "corner": 8, "six_line": 5}

# Table maxima per bet kind, as multiples of the straight-up maximum; the
# host reports them in this order.
MAX_BET_KINDS = ("straight", "split", "street", "corner", "six_line", "dozen", "even")
MAX_BET_MULTIPLES = (1, 2, 3, 4, 6, 12, 18)

POCKETS = 37  # 0 to 36


def corner_numbers(smallest: int) -> frozenset[int]:
    """The four numbers of the corner whose top-left number is `smallest`."""
    if not isinstance(smallest, int) or not 1 <= smallest <= 32 or smallest % 3 == 0:
        raise ValueError(f"no corner starts at {smallest!r}")
    return frozenset((smallest, smallest + 1, smallest + 3, smallest + 4))


def split_numbers(first: int, second: int) -> frozenset[int]:
    """The two numbers of a split: neighbours in a row or in a column."""
    low, high = sorted((first, second))
    if not all(isinstance(n, int) and 1 <= n <= 36 for n in (low, high)):
        raise ValueError(f"no split on {first!r}, {second!r}")
    side_by_side = high - low == 1 and low % 3 != 0
    if not (side_by_side or high - low == 3):
        raise ValueError(f"no split on {first!r}, {second!r}")
    return frozenset((low, high))
