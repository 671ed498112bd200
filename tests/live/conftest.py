import random
import sys
import types

import pytest

import live_fakes as fakes
import live_reference


class LiveBench:
    """One recording set-up for a live run: the host, the graph, time, the date,
    Tk and standard output all write into `events`."""

    def __init__(self, zelvane, host, graph, monkeypatch):
        self.zelvane = zelvane
        self.host = host
        self.monkeypatch = monkeypatch
        self.events = []
        monkeypatch.setattr(host, "calls", self.events)
        monkeypatch.setattr(graph, "calls", self.events)
        self.time = fakes.FakeTime(self.events)
        monkeypatch.setattr(zelvane, "time", self.time)
        monkeypatch.setattr(zelvane, "datetime", fakes.FakeDateTime)
        monkeypatch.setattr(zelvane, "tk", fakes.fake_tk(self.events))
        monkeypatch.setattr(zelvane, "messagebox", fakes.fake_messagebox(self.events))
        monkeypatch.setattr(zelvane, "os", fakes.FakeOs(self.events))
        monkeypatch.delenv("ZELVANE_FROM_ADDR", raising=False)
        self.table = None

    def use(self, table):
        self.host.answers.clear()
        self.table = table.install(self.host, self.zelvane, self.monkeypatch)
        return self.table

    def run(self, *args, impl="native", seed=0, mends=live_reference.ALL_MENDS, **kwargs):
        """Runs one live run; returns its outcome: ("ok", value) or ("raised", type, text)."""
        self.events.clear()
        self.time.now = 1000.0
        random.seed(seed)
        # Set here: the test runner puts its own stdout back between phases.
        saved, sys.stdout = sys.stdout, fakes.StdoutRecorder(self.events)
        try:
            if impl == "native":
                value = self.zelvane.Zelvane_Strategy(*args, **kwargs)
            else:
                value = live_reference.zelvane_strategy(self.zelvane, *args, mends=mends,
                                                        **kwargs)
            return ("ok", value)
        except Exception as error:  # noqa: BLE001 - the outcome is compared
            return ("raised", type(error), str(error))
        finally:
            sys.stdout = saved

    # Views of the events.
    def names(self):
        return [e[0] for e in self.events]

    def lines(self):
        return [e[1] for e in self.events if e[0] == "print"]

    def sleeps(self):
        return [e[1][0] for e in self.events if e[0] == "sleep"]

    def calls(self, name):
        return [e for e in self.events if e[0] == name]

    def passes(self):
        """The events of each loop pass: from one max_bets to the next."""
        starts = [i for i, e in enumerate(self.events) if e[0] == "max_bets"]
        return [self.events[a + 1:b] for a, b in zip(starts, starts[1:])]


@pytest.fixture
def bench(zelvane, monkeypatch):
    import Live_Graph
    import Merovan

    Merovan.reset()
    Live_Graph.reset()
    yield LiveBench(zelvane, Merovan, Live_Graph, monkeypatch)
    Merovan.reset()
    Live_Graph.reset()


def args(casino="Casino_A", table="T7", currency="USD", base_unit=1, initial_balance=100,
         goal=1000, max_loss=10000, number=(1, 30), to_addr="user@example.com", version="v3",
         liveStats=False):
    """The eleven arguments of a live run, by position."""
    return (casino, table, currency, base_unit, initial_balance, goal, max_loss,
            list(number) if isinstance(number, tuple) else number, to_addr, version, liveStats)


@pytest.fixture
def live_args():
    return args
