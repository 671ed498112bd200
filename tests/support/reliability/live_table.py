"""A scripted table for the live run, with the shared stand-ins (support.live.stand_ins)
for what it must not really do: wait, open windows or end the process.

Every host operation answers from a script: a list of answers per operation,
used in turn and repeated from the start when they run out. A budget of calls
bounds every run, however the script leaves the stop rules: once it is spent
the next call raises `TableClosed`, an ordinary interpreter exception.
"""

import itertools
import types

from support.live.stand_ins import (FakeOs, FakeTime, TableClosed, fake_messagebox, fake_tk,
                                     live_arguments)

OPERATIONS = [
    "is_light", "mute", "speak_message", "max_bets", "can_I_bet", "bet_time_closed",
    "result_check", "find_best_combination", "click_at_base_unit", "click_on_square",
    "click_on_cheval", "click_at_repeat", "click_at_double", "optimize_bet_placement",
    "get_base_units", "format_time", "save_balance", "save_data", "send_email",
]

# A table that answers the way the host does: never light, a high corner
# limit, bets open and closed in turn, chips of 1, the plain placement.
SANE = {
    "is_light": [False],
    "max_bets": [[1000, 1000, 1000, 1000]],
    "can_I_bet": [True],
    "bet_time_closed": [True],
    "result_check": [17, 0, 36, 5, 22, 9, 31, 14, 2, 27, 11, 33, 20, 8],
    "find_best_combination": [{1: 1}],
    "optimize_bet_placement": ["Old way"],
    "get_base_units": [[0.1, 0.2, 0.5, 1]],
    "format_time": ["0:00:01"],
}


class ScriptedHost(types.SimpleNamespace):
    def __init__(self, script=None, budget=5000):
        super().__init__()
        self.budget = budget
        self.calls = 0
        answers = {**SANE, **(script or {})}
        for name in OPERATIONS:
            setattr(self, name, self._operation(itertools.cycle(answers.get(name, [None]))))

    def _operation(self, answers):
        def operation(*args, **kwargs):
            self.calls += 1
            if self.calls > self.budget:
                raise TableClosed("no more answers")
            answer = next(answers)
            return answer(*args) if callable(answer) else answer

        return operation


def budgeted_time(budget=5000):
    """`sleep` returns at once, at most `budget` times; the clock moves one
    second per reading."""
    return FakeTime(start=1_700_000_000.0, tick=1.0, budget=budget)


class Graph:
    """The live graph window, drawing nothing and keeping nothing."""

    def __init__(self, *args):
        pass

    def update_graph(self, *args):
        pass

    def keep_alive(self):
        pass

    def run(self):
        pass


def install(monkeypatch, zelvane, host, appdata):
    """Puts the stand-ins in the module's attributes for one test."""
    monkeypatch.setattr(zelvane, "Merovan", host)
    monkeypatch.setattr(zelvane, "time", budgeted_time())
    monkeypatch.setattr(zelvane, "Live_Graph", types.SimpleNamespace(LiveGraph=Graph))
    monkeypatch.setattr(zelvane, "tk", fake_tk())
    monkeypatch.setattr(zelvane, "messagebox", fake_messagebox())
    monkeypatch.setattr(zelvane, "os", FakeOs(ends_run=True))
    monkeypatch.setenv("APPDATA", str(appdata))


def arguments(casino="Casino", base_unit=1, initial_balance=100, goal=5, max_loss=20,
              number=(1, 26), live_stats=False):
    return list(live_arguments(casino, "Table 1", "EUR", base_unit, initial_balance, goal,
                               max_loss, number, "user@example.com", "1.0", live_stats))
