"""Exact money: every amount at the table is a Decimal in cents."""
from decimal import Decimal, ROUND_HALF_EVEN

CENT = Decimal("0.01")


def to_money(value: object) -> Decimal:
    """The host's number as an exact amount of cents. A float is read by its
    shortest repr (0.1 is ten cents, not the binary value near it)."""
    if isinstance(value, bool) or not isinstance(value, (int, float, Decimal)):
        raise TypeError(f"not an amount: {value!r}")
    if isinstance(value, float):
        value = Decimal(repr(value))
    return Decimal(value).quantize(CENT, rounding=ROUND_HALF_EVEN)


def to_number(amount: Decimal) -> int | float:
    """An exact amount handed back to the strategy as the interpreter's
    number: a whole amount as an int, otherwise the nearest float."""
    if amount == amount.to_integral_value():
        return int(amount)
    return float(amount)
