"""Where the table's winning numbers come from: a seeded wheel, or a
recorded history of a real table played back number by number. A wheel is
anything with `randrange(pockets)`; one that can run out also tells how
many numbers it has `remaining`."""
import random
from collections.abc import Iterable
from dataclasses import dataclass
from typing import Protocol

from .layout import POCKETS


class Wheel(Protocol):
    def randrange(self, stop: int, /) -> int: ...


def seeded_wheel(seed: int) -> random.Random:
    """A fair wheel: one seed always gives the same numbers, without end."""
    return random.Random(f"wheel:{seed}")


def remaining(wheel: Wheel) -> int | None:
    """The numbers a wheel has left, or None for one that never runs out."""
    left: int | None = getattr(wheel, "remaining", None)
    return left


class RecordedWheel:
    """The numbers of a recorded history, oldest first, each once."""

    def __init__(self, numbers: Iterable[int]) -> None:
        self._numbers = tuple(numbers)
        self._next = 0

    @property
    def remaining(self) -> int:
        return len(self._numbers) - self._next

    def randrange(self, pockets: int, /) -> int:
        if pockets != POCKETS:
            raise ValueError(f"a recorded history is of a {POCKETS}-pocket wheel")
        if not self.remaining:
            raise IndexError("the recorded spins have all been played")
        self._next += 1
        return self._numbers[self._next - 1]


class BadRecording(ValueError):
    """A recorded history that cannot be played; the message names the line."""


@dataclass(frozen=True)
class RecordedSpins:
    """A file of winning numbers, one a line (0 to 36), oldest first; blank
    lines and everything after a # are left out."""
    path: str
    numbers: tuple[int, ...]

    def __str__(self) -> str:
        return self.path


def parse_numbers(lines: Iterable[str], name: str) -> tuple[int, ...]:
    numbers = []
    for line_number, line in enumerate(lines, 1):
        text = line.split("#", 1)[0].strip()
        if not text:
            continue
        if not (text.isascii() and text.isdigit()) or int(text) >= POCKETS:
            shown = text if len(text) <= 20 else text[:20] + "..."
            raise BadRecording(f"{name} line {line_number}: {shown!r} is not a winning number "
                               f"(a whole number from 0 to {POCKETS - 1})")
        numbers.append(int(text))
    return tuple(numbers)


def read_recorded_spins(path: str) -> RecordedSpins:
    """The file's numbers; BadRecording for a line that is not one, or a
    file that cannot be read as text."""
    try:
        with open(path, encoding="utf-8") as f:
            return RecordedSpins(path, parse_numbers(f, path))
    except UnicodeDecodeError:
        raise BadRecording(f"{path} is not a text file of winning numbers") from None
    except OSError as error:
        raise BadRecording(f"{path}: {error.strerror or error}") from None
