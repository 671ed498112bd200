"""The strategy's rules as its native modules hold them, for every host
module that needs one: the live run's levels, coverages and stop tests, the
simulator's groups and constants, the installer's anchor lines. They are read
from the host tools' native module (zelvane_odds), which exports the very
tables the strategy's modules are built from, so that none is written twice.

Read on first use, so that importing a module that needs a rule costs
nothing; a missing native module is a modules.ModuleProblem that says how to
build it. The names below are this module's attributes."""
import functools
from collections import namedtuple
from collections.abc import Iterable
from typing import Any

from ..table import layout
from ..utils import modules

# A level's row, fields as the native table names them; `loss` is a LossGrowth.
Level = namedtuple("Level", "level starting corners splits layout corner_units units loss hit "
                            "won lost")
LossGrowth = namedtuple("LossGrowth", "evens_corners divisor")
# A group of the simulator's bet: the numbers first to last, and a hit's
# return, multiple x stake / divisor.
Group = namedtuple("Group", "first last multiple divisor")

# Taken from the native module as they are.
_NATIVE = ("COVERAGES", "STARTING_COUNTS", "MOST_CORNERS", "CORNER_PAYOUT", "SPLIT_PAYOUT",
           "STOPS", "ENDINGS", "REST_UNITS", "TOP_NUMBER", "REPETITION", "MONEY_BOUND",
           "CANDIDATE_LIMITS", "ANCHORS",
           # The live run's stop rules on the interpreter's numbers.
           "first_stop", "ending", "floor_line", "loss_floor", "goal_line", "corner_share",
           # base_unit <= goal, initial_balance and max_loss, as the search tests it.
           "allowed_candidate",
           # The least cent count whose amount meets a float line.
           "least_reaching")


@functools.cache
def _rules() -> dict[str, Any]:
    native = modules.load("zelvane_odds", _NATIVE + ("LEVELS", "GROUPS", "CORNER_MAXIMUM_ITEM"))
    rules = {name: getattr(native, name) for name in _NATIVE}
    rules["LEVELS"] = tuple(Level(**{**row, "loss": LossGrowth(**row["loss"])})
                            for row in native.LEVELS)
    rules["GROUPS"] = tuple(Group(**row) for row in native.GROUPS)
    rules["POCKETS"] = native.TOP_NUMBER + 1
    # The table maximum that bounds a corner's share is the host's max_bets
    # item the strategy reads; its multiple of the straight-up maximum is the
    # host's table's.
    item = native.CORNER_MAXIMUM_ITEM
    if layout.MAX_BET_KINDS[item] != "corner":
        raise modules.ModuleProblem(f"the strategy reads max_bets item {item} as the corner "
                                    f"maximum, but the host lists {layout.MAX_BET_KINDS[item]!r} "
                                    "there")
    rules["CORNER_MULTIPLE"] = layout.MAX_BET_MULTIPLES[item]
    rules["CORNER_MAXIMUM_ITEM"] = item
    return rules


def __getattr__(name: str) -> Any:
    try:
        return _rules()[name]
    except KeyError:
        raise AttributeError(f"module {__name__!r} has no attribute {name!r}") from None


def first_stake(starting_corners: int, base_unit: float) -> float:
    """The stake of a live run's first spin, as the strategy rounds it."""
    return round(starting_corners * base_unit, 2)


def level(n: int) -> Any:
    """The row of level n (from 1); the last row stands for every level above it."""
    rows = _rules()["LEVELS"]
    return rows[min(n, len(rows)) - 1]


def coverage_column(coverage: int) -> int:
    """The place of a coverage in every per-coverage column of the levels."""
    return _rules()["COVERAGES"].index(coverage)


def listed(values: Iterable[object]) -> str:
    """'26, 28 or 30'"""
    values = [str(v) for v in values]
    return f"{', '.join(values[:-1])} or {values[-1]}" if len(values) > 1 else values[0]
