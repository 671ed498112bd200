import itertools
import random
import sys

import pytest

from support.live import reference as live_reference
from support.live import stand_ins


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
        self.time = stand_ins.FakeTime(self.events)
        monkeypatch.setattr(zelvane, "time", self.time)
        monkeypatch.setattr(zelvane, "datetime", stand_ins.FakeDateTime)
        monkeypatch.setattr(zelvane, "tk", stand_ins.fake_tk(self.events))
        monkeypatch.setattr(zelvane, "messagebox", stand_ins.fake_messagebox(self.events))
        monkeypatch.setattr(zelvane, "os", stand_ins.FakeOs(self.events))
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
        saved, sys.stdout = sys.stdout, stand_ins.StdoutRecorder(self.events)
        try:
            if impl == "native":
                value = self.zelvane.Zelvane_Strategy(*args, **kwargs)
            else:
                value = live_reference.zelvane_strategy(self.zelvane, *args, mends=mends,
                                                        **kwargs)
            return ("ok", value)
        except Exception as error:  # the outcome is compared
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
        return [self.events[a + 1:b] for a, b in itertools.pairwise(starts)]


@pytest.fixture
def bench(zelvane, monkeypatch):
    import Live_Graph
    import Merovan

    Merovan.reset()
    Live_Graph.reset()
    yield LiveBench(zelvane, Merovan, Live_Graph, monkeypatch)
    Merovan.reset()
    Live_Graph.reset()


@pytest.fixture
def live_args():
    return stand_ins.live_arguments
