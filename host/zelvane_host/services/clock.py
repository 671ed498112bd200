"""Clocks shared by the table and the strategy module.

The virtual clock counts whole microseconds, so that a run's timings are the
same on every machine: `sleep` moves it on and returns at once.
"""
import time as _real_time
import types


class VirtualClock:
    def __init__(self, origin: float | None = None) -> None:
        # A whole-second origin keeps origin + elapsed exact at second marks.
        self.origin = int(_real_time.time()) if origin is None else origin
        self.elapsed_us = 0

    def time(self) -> float:
        return self.origin + self.elapsed_us / 1_000_000

    def sleep(self, seconds: float) -> None:
        if seconds < 0:
            raise ValueError("sleep length must be non-negative")
        self.elapsed_us += round(seconds * 1_000_000)

    def elapsed(self) -> float:
        return self.elapsed_us / 1_000_000


class RealClock:
    def time(self) -> float:
        return _real_time.time()

    def sleep(self, seconds: float) -> None:
        _real_time.sleep(seconds)


def as_time_module(clock: VirtualClock | RealClock) -> types.ModuleType:
    """A `time` module whose `time` and `sleep` are the clock's; everything
    else is the interpreter's own."""
    module = types.ModuleType("time", "virtual time of the host stand-in")
    module.__dict__.update(
        {k: v for k, v in vars(_real_time).items() if not k.startswith("__")},
        time=clock.time, sleep=clock.sleep)
    return module
