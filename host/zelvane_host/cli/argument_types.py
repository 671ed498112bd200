"""Parsing and checking of the command line's settings. A bad value stops
the command with a message naming the setting, in its usage."""
import argparse
from collections.abc import Callable
from decimal import Decimal, InvalidOperation
from email.utils import parseaddr

from ..table.money import to_number
from ..table.wheels import BadRecording, RecordedSpins, read_recorded_spins

LARGEST = Decimal("1e9")


def money(text: str) -> int | float:
    """A positive amount with at most two decimals, as the host's number."""
    try:
        value = Decimal(text)
    except InvalidOperation:
        value = Decimal("nan")
    if value.is_nan():
        raise argparse.ArgumentTypeError(f"{text!r} is not an amount")
    if not value.is_finite():
        raise argparse.ArgumentTypeError(f"{text!r} must be a finite amount")
    if value <= 0:
        raise argparse.ArgumentTypeError(f"{text!r} must be above 0")
    if value > LARGEST:
        raise argparse.ArgumentTypeError(f"{text!r} is more than the largest amount, "
                                         f"{LARGEST:,.2f}")
    if value != value.quantize(Decimal("0.01")):
        raise argparse.ArgumentTypeError(f"{text!r} has more than two decimals")
    return to_number(value)


def whole(low: int, high: int | None = None, *, counts: bool = False) -> Callable[[str], int]:
    """A whole number from `low` to `high`; `counts`: a count, whose numbers
    are told with thousands separators."""
    shown = "{:,}".format if counts else str

    def parse(text: str) -> int:
        try:
            value = int(text)
        except ValueError:
            raise argparse.ArgumentTypeError(f"{text!r} is not a whole number") from None
        if value < low or (high is not None and value > high):
            bound = (f"from {shown(low)} to {shown(high)}" if high is not None
                     else f"at least {shown(low)}")
            raise argparse.ArgumentTypeError(f"{shown(value)} must be {bound}")
        return value
    return parse


def seconds(low: float) -> Callable[[str], float]:
    """A duration of at least `low` seconds: the table must leave the
    strategy time to lay its chips and pause before the ball lands."""
    def parse(text: str) -> float:
        try:
            value = float(text)
        except ValueError:
            raise argparse.ArgumentTypeError(f"{text!r} is not a number of seconds") from None
        if not low <= value <= 3600:
            raise argparse.ArgumentTypeError(f"{text!r} must be from {low} to 3600 seconds")
        return value
    return parse


def gigabytes(text: str) -> float:
    """Memory in GB, above 0 and at most a terabyte."""
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a number of GB") from None
    if not 0 < value <= 1024:
        raise argparse.ArgumentTypeError(f"{text!r} must be above 0 and at most 1024 GB")
    return value


def address(text: str) -> str:
    _, addr = parseaddr(text)
    if (not addr or addr != text.strip() or "@" not in addr
            or any(c.isspace() for c in addr)):
        raise argparse.ArgumentTypeError(f"{text!r} is not a plain e-mail address")
    return addr


def port(text: str) -> int:
    return whole(1, 65535)(text)


def label(text: str) -> str:
    if not text or any(not c.isprintable() for c in text) or len(text) > 80:
        raise argparse.ArgumentTypeError(f"{text!r} must be printable text of 1 to 80 characters")
    return text


def recorded_spins(path: str) -> RecordedSpins:
    """A file of winning numbers, read and checked whole before anything runs."""
    try:
        return read_recorded_spins(path)
    except BadRecording as bad:
        raise argparse.ArgumentTypeError(str(bad)) from None
