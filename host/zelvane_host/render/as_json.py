"""A command's result as one JSON document: every field of its result
objects, and their properties (the figures worked out from the fields), by
name, so that a figure added to a result is written here without more code.
A figure with its interval is an object saying how it was found."""
import dataclasses
import enum
import json
import math
from collections.abc import Mapping
from decimal import Decimal
from typing import Any, TextIO

from ..analysis.intervals import Interval


def figure(interval: Interval) -> dict[str, Any]:
    """{"value", "method": "exact"}, or a sampled one with its interval and runs."""
    if interval.runs is None:
        return {"value": plain(interval.value), "method": interval.method}
    return {"value": plain(interval.value), "method": interval.method,
            "low": plain(interval.low), "high": plain(interval.high), "runs": interval.runs}


def properties(kind: type) -> list[str]:
    """The public properties of a class and its bases, in their order."""
    names: list[str] = []
    for base in reversed(kind.__mro__):
        names += [name for name, member in vars(base).items()
                  if isinstance(member, property) and not name.startswith("_")
                  and name not in names]
    return names


def plain(value: Any) -> Any:
    """`value` as JSON's types: numbers stay numbers (one that is not
    finite is null), a result object a mapping of its fields and properties."""
    if isinstance(value, Interval):
        return figure(value)
    if dataclasses.is_dataclass(value) and not isinstance(value, type):
        names = [f.name for f in dataclasses.fields(value)] + properties(type(value))
        return {name: plain(getattr(value, name)) for name in names}
    if isinstance(value, enum.Enum):
        return plain(value.value)
    if value is None or isinstance(value, (bool, int, str)):
        return value
    if isinstance(value, (float, Decimal)):
        number = float(value)
        return number if math.isfinite(number) else None
    if isinstance(value, Mapping):
        return {str(key): plain(item) for key, item in value.items()}
    if isinstance(value, (list, tuple, set, frozenset)):
        return [plain(item) for item in value]
    return str(value)


def render(command: str, result: object, out: TextIO) -> None:
    """The one document a command writes with --json."""
    document = {"command": command, **plain(result)}
    json.dump(document, out, indent=2, allow_nan=False)
    out.write("\n")
