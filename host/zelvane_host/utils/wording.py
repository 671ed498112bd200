"""How the command line writes amounts and counts: one money style
everywhere (two decimals, thousands separators) and plain plurals."""
from ..table.money import to_money


def amount(value):
    """An amount as the user reads it: 1,234.50, -35.00."""
    return f"{to_money(value):,.2f}"


def count(n, noun, plural=None):
    """`n` and its noun in the right number: 1 spin, 2 spins, 1 entry, 2 entries."""
    return f"{n:,} {noun if n == 1 else plural or noun + 's'}"


def about(value, noun, plural=None):
    """A mean count and its noun, in the number it is read in: 1 spin, 34 spins."""
    shown = f"{value:,.0f}"
    return f"{shown} {noun if shown == '1' else plural or noun + 's'}"


def chance(share):
    """A chance as a person says it: about 49 %, about 0.03 %, over 99 %, no chance."""
    if share <= 0:
        return "no chance"
    if share >= 1:
        return "certain"
    if share < 0.01:
        return f"about {100 * share:.2g} %"
    whole = round(100 * share)
    return "over 99 %" if whole == 100 else f"about {whole} %"
