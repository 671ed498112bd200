"""How the command line writes what it shows: one money style everywhere
(two decimals, thousands separators), counts with their plurals, chances and
percentages, paragraphs wrapped to one width, and tables."""
import textwrap
from collections.abc import Callable, Iterable, Sequence
from typing import Protocol

from ..table.money import to_money


def amount(value: object) -> str:
    """An amount as the user reads it: 1,234.50, -35.00."""
    return f"{to_money(value):,.2f}"


def count(n: int, noun: str, plural: str | None = None) -> str:
    """`n` and its noun in the right number: 1 spin, 2 spins, 1 entry, 2 entries."""
    return f"{n:,} {noun if n == 1 else plural or noun + 's'}"


def about(value: float, noun: str, plural: str | None = None) -> str:
    """A mean count and its noun, in the number it is read in: 1 spin, 34 spins."""
    shown = f"{value:,.0f}"
    return f"{shown} {noun if shown == '1' else plural or noun + 's'}"


def chance(share: float) -> str:
    """A chance as a person says it: about 49 %, about 0.03 %, over 99 %, no chance."""
    if share <= 0:
        return "no chance"
    if share >= 1:
        return "certain"
    if share < 0.01:
        return f"about {100 * share:.2g} %"
    whole = round(100 * share)
    return "over 99 %" if whole == 100 else f"about {whole} %"


# Characters a line of a command's text takes at most.
WIDTH = 88


class Span(Protocol):
    """What `between` reads of an interval."""
    @property
    def low(self) -> float: ...
    @property
    def high(self) -> float: ...


def fill(text: str, indent: str = "", subsequent_indent: str | None = None,
         width: int = WIDTH) -> str:
    """One paragraph wrapped to the commands' width."""
    return textwrap.fill(text, width=width, initial_indent=indent,
                         subsequent_indent=indent if subsequent_indent is None
                         else subsequent_indent)


# A table's cell that has no figure, for a choice that cannot play a spin.
DASH = "—"


def percent(share: float) -> str:
    """A share as a percentage: 49.30 %."""
    return f"{100 * share:.2f} %"


def points(share: float) -> str:
    """A share in percentage points, for a column headed with %: 49.30."""
    return f"{100 * share:.2f}"


def between(interval: Span, show: Callable[[float], str] = percent) -> str:
    """'47.23 % to 51.37 %'"""
    return f"{show(interval.low)} to {show(interval.high)}"


def mean_spins(value: float) -> str:
    """A mean number of spins: 1,234.5."""
    return f"{value:,.1f}"


def joined(names: Iterable[str]) -> str:
    """'a', 'a and b', 'a, b and c'"""
    listed = list(names)
    return listed[0] if len(listed) == 1 else ", ".join(listed[:-1]) + " and " + listed[-1]


def table(rows: Sequence[Sequence[str]]) -> str:
    """Left-aligned columns, the first row the heading, each heading
    underlined by a rule of its own length."""
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
    rule = tuple("-" * len(heading) for heading in rows[0])
    ruled = [rows[0], rule, *rows[1:]]
    lines = ["  ".join(cell.ljust(w) for cell, w in zip(row, widths)).rstrip() for row in ruled]
    return "\n".join(lines)
