"""A one-line progress bar on standard error, drawn only on a terminal, with
the time left once a total is known; and, for a long job, one line saying
how long it is likely to take, timed on its first steps."""
import sys
import time
from collections.abc import Callable
from typing import Any, TextIO

from .wording import amount, count

# A job is timed for this long (or until it is done) before its length is told.
SAMPLE_SECONDS = 1.0
LONG = 60  # seconds; a job that looks longer says so before it goes on


def duration(seconds: float) -> str:
    """A length of time as a person says it: 40 seconds, 37 minutes, 2 hours 5 minutes."""
    seconds = round(seconds)
    if seconds < 90:
        return count(seconds, "second")
    minutes = round(seconds / 60)
    if minutes < 90:
        return count(minutes, "minute")
    hours, minutes = divmod(minutes, 60)
    return f"{count(hours, 'hour')} {count(minutes, 'minute')}" if minutes else count(hours, "hour")


# Units for a short time, the largest that leaves the figure at least 1.
SHORT_UNITS = ((1.0, "s"), (1e-3, "ms"), (1e-6, "µs"), (1e-9, "ns"))


def short_time(seconds: float) -> str:
    """A step's time: 2.2 s, 31.4 ms, 671 ns."""
    scale, unit = next(((s, u) for s, u in SHORT_UNITS if seconds >= s), SHORT_UNITS[-1])
    return f"{seconds / scale:.3g} {unit}"


def clock_time(seconds: float) -> str:
    """Time left on the bar: 0:42, 36:05, 1:02:03."""
    seconds = max(0, round(seconds))
    hours, rest = divmod(seconds, 3600)
    minutes, seconds = divmod(rest, 60)
    return f"{hours}:{minutes:02d}:{seconds:02d}" if hours else f"{minutes}:{seconds:02d}"


class Progress:
    """`announce_over`: when the job looks like taking longer than this many
    seconds, say so once, after the first SAMPLE_SECONDS of it."""

    def __init__(self, label: str, total: int | None = None, stream: TextIO | None = None,
                 width: int = 30, announce_over: float | None = None,
                 clock: Callable[[], float] = time.monotonic) -> None:
        self.label = label
        self.total = total
        self.stream = stream or sys.stderr
        self.width = width
        self.done = 0
        self.note = ""
        self.live = hasattr(self.stream, "isatty") and self.stream.isatty()
        self.announce_over = announce_over
        self.clock = clock
        self.started = clock()
        self._drawn_at = float("-inf")
        self._sampled = announce_over is None or not total

    def advance(self, steps: int = 1, note: str | None = None) -> None:
        self.done += steps
        if note is not None:
            self.note = note
        now = self.clock()
        if not self._sampled:
            self._announce(now)
        if self.live and now - self._drawn_at >= 0.05:
            self._drawn_at = now
            self._draw()

    def left(self, now: float | None = None) -> float | None:
        """Seconds still to go at the pace so far, or None before any step."""
        if not self.total or not self.done:
            return None
        elapsed = (self.clock() if now is None else now) - self.started
        return elapsed / self.done * (self.total - self.done)

    def _announce(self, now: float) -> None:
        if not self.total or self.announce_over is None:  # nothing to announce
            return
        elapsed = now - self.started
        if elapsed < SAMPLE_SECONDS and self.done < self.total:
            return
        self._sampled = True
        expected = elapsed / self.done * self.total
        if expected > self.announce_over:
            each = elapsed / self.done
            line = (f"This will likely take about {duration(expected)} "
                    f"({self.total:,} {self.label} at {short_time(each)} each, "
                    f"timed on the first {self.done:,})")
            self.stream.write(("\r\x1b[K" if self.live else "") + line + "\n")
            self.stream.flush()

    def _draw(self) -> None:
        if self.total:
            filled = min(self.width, self.width * self.done // self.total)
            bar = "#" * filled + "-" * (self.width - filled)
            text = f"{self.label} [{bar}] {self.done:,}/{self.total:,}"
            left = self.left()
            if left is not None and self.done < self.total:
                text += f" ETA {clock_time(left)}"
        else:
            text = f"{self.label} {self.done:,}"
        self.stream.write(f"\r{text} {self.note}\x1b[K")
        self.stream.flush()

    def close(self) -> None:
        if self.live:
            self._draw()
            self.stream.write("\n")
            self.stream.flush()

    def __enter__(self) -> "Progress":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()


class BalanceBar:
    """A live run's bar on standard error, drawn only on a terminal: where
    the balance stands between the loss floor and the target balance (the
    run ends at one or the other, or at the table limit), with its spins."""

    def __init__(self, floor: Any, target: Any, stream: TextIO | None = None, width: int = 30,
                 clock: Callable[[], float] = time.monotonic) -> None:
        self.floor = floor
        self.target = target
        self.stream = stream or sys.stderr
        self.width = width
        self.clock = clock
        self.done = 0
        self.balance: Any = None
        self.live = hasattr(self.stream, "isatty") and self.stream.isatty()
        self._drawn_at = float("-inf")

    def advance(self, steps: int = 1, balance: Any = None) -> None:
        self.done += steps
        if balance is not None:
            self.balance = balance
        now = self.clock()
        if self.live and now - self._drawn_at >= 0.05:
            self._drawn_at = now
            self._draw()

    def bar(self) -> str:
        """'[------#-----------------------]': the balance's place, floor left."""
        span = float(self.target) - float(self.floor)
        share = (float(self.balance) - float(self.floor)) / span if span > 0 else 0.0
        at = min(self.width - 1, max(0, int(share * self.width)))
        return "[" + "-" * at + "#" + "-" * (self.width - 1 - at) + "]"

    def _draw(self) -> None:
        text = f"spins {self.done:,}"
        if self.balance is not None:
            text += (f"  loss floor {amount(self.floor)} {self.bar()} target balance "
                     f"{amount(self.target)}  balance {amount(self.balance)}")
        self.stream.write(f"\r{text}\x1b[K")
        self.stream.flush()

    def close(self) -> None:
        if self.live:
            self._draw()
            self.stream.write("\n")
            self.stream.flush()
