"""Stand-ins for what a live run touches besides the host and must not really
do: wait (`time`), read the clock of the day (`datetime`), open windows
(`tk`, `messagebox`), end the process (`os._exit`) or write to the terminal;
and the live run's eleven arguments.

Given an event list, each stand-in records into it, so that a test reads host
calls, pauses and printed lines in the order they happened; without one it
records nothing.
"""

import datetime as _datetime
import os as _os
import types


def record(events, event):
    if events is not None:
        events.append(event)


class TableClosed(Exception):
    """A scripted table or clock has no more answers for this run."""


class ProcessEnded(Exception):
    """os._exit was called where the stand-in ends the run instead of the tests."""


class FakeTime:
    """`time` whose sleep returns at once and moves the clock by its seconds;
    time() moves the clock by `tick` and reads it. With a `budget`, the sleep
    after that many raises TableClosed; `on_sleep` is called with the number
    of sleeps so far."""

    def __init__(self, events=None, start=1000.0, tick=0.0, budget=None):
        self.events = events
        self.now = start
        self.tick = tick
        self.budget = budget
        self.on_sleep = None

    def sleep(self, seconds):
        record(self.events, ("sleep", (seconds,), {}))
        self.now += seconds
        if self.budget is not None:
            self.budget -= 1
            if self.budget < 0:
                raise TableClosed("waited too long")
        if self.on_sleep is not None:
            self.on_sleep(sum(1 for e in self.events if e[0] == "sleep"))

    def time(self):
        record(self.events, ("time", (), {}))
        self.now += self.tick
        return self.now


class FakeDateTime:
    """The `datetime` class, fixed at one moment."""

    moment = _datetime.datetime(2025, 3, 5, 18, 30)

    @classmethod
    def now(cls):
        return cls.moment


class StdoutRecorder:
    """sys.stdout that turns each printed line into a ("print", line) event."""

    def __init__(self, events):
        self.events = events
        self.pending = ""

    def write(self, text):
        self.pending += text
        *lines, self.pending = self.pending.split("\n")
        self.events.extend(("print", line) for line in lines)
        return len(text)

    def flush(self):
        pass


def fake_tk(events=None):
    class Tk:
        def __init__(self):
            record(events, ("Tk", (), {}))

        def withdraw(self):
            record(events, ("withdraw", (), {}))

        def attributes(self, *args):
            record(events, ("attributes", args, {}))

        def destroy(self):
            record(events, ("destroy", (), {}))

    return types.SimpleNamespace(Tk=Tk)


def fake_messagebox(events=None):
    def showerror(*args, **kwargs):
        record(events, ("showerror", args, {k: type(v).__name__ for k, v in kwargs.items()}))

    return types.SimpleNamespace(showerror=showerror)


class FakeOs:
    """The `os` module with `_exit` recorded instead of ending the process;
    with `ends_run`, _exit then raises ProcessEnded."""

    def __init__(self, events=None, ends_run=False):
        self.events = events
        self.ends_run = ends_run

    def _exit(self, status):
        record(self.events, ("_exit", (status,), {}))
        if self.ends_run:
            raise ProcessEnded(status)

    def __getattr__(self, name):
        return getattr(_os, name)


def live_arguments(casino="Casino_A", table="T7", currency="USD", base_unit=1,
                   initial_balance=100, goal=1000, max_loss=10000, number=(1, 30),
                   to_addr="user@example.com", version="v3", liveStats=False):
    """The eleven arguments of a live run, by position."""
    return (casino, table, currency, base_unit, initial_balance, goal, max_loss,
            list(number) if isinstance(number, tuple) else number, to_addr, version, liveStats)
