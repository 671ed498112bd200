"""Scripted tables for the live run over the recording host, and the chips
and placement plans they answer with. The stand-ins for time, the date, Tk,
the process exit and standard output are the shared ones (support.live.stand_ins).
"""

import random
from dataclasses import dataclass, field


@dataclass
class Pass:
    """What the table answers during one pass of the loop, in order of asking.

    `can`: answers of can_I_bet; `closed`: of bet_time_closed; `results`: of
    result_check(casino, table, 1). Unused answers are dropped when the next
    pass starts; missing ones are True, True and 0 (0 is never covered).
    A result may be "corner" or "split": a number of the newest chosen corner
    (or split), which the table learns by watching the module's choices.
    """

    can: list = field(default_factory=lambda: [True, True])
    closed: list = field(default_factory=lambda: [True])
    results: list = field(default_factory=list)


HISTORY = [31, 4, 17, 22, 9, 36, 0, 14, 27, 3, 18, 25, 12]  # result_check(i) for i = 1 to 13


def first(result=0):
    """A first pass whose intake reads the board and one more newest number."""
    return Pass(can=[True, True, True, True], closed=[True, True],
                results=[HISTORY[0], 8, result])


def spin(result=0):
    return Pass(results=[result])


def unsettled():
    """Betting has not closed when the pass settles: nothing is read."""
    return Pass(can=[True], closed=[False])


def gate_closed(result=0):
    return Pass(can=[False, True], results=[result])


def unread():
    """bet_time_closed answers true, can_I_bet false at settlement."""
    return Pass(can=[True, False])


class Table:
    """A scripted table over the recording host.

    Each loop test (max_bets) starts the next pass of `passes` (a list, or a
    callable giving the next Pass); when none is left, the corner maximum
    drops to -1 and the run stops on the table limit.
    """

    def __init__(self, passes, light=0, limit=10**9, chips=None, plan=None):
        self.passes = passes
        self.light = light
        self.limit = limit
        self.chips = chips or greedy_chips
        self.plan = plan or alternating_plan
        self.current = None
        self.exhausted = False
        self.count = 0
        self.chosen_corner = None
        self.chosen_split = None
        self.choices = []  # (function, len(results), results[:3]) of each choice

    def next_pass(self):
        if callable(self.passes):
            return self.passes(self.count)
        if self.count < len(self.passes):
            return self.passes[self.count]
        return None

    def max_bets(self, casino, table):
        if not self.exhausted:
            p = self.next_pass()
            self.count += 1
            if p is None:
                self.exhausted = True
            else:
                self.current = Pass(list(p.can), list(p.closed), list(p.results))
        return [1, 2, 3, -1 if self.exhausted else self.limit]

    def _take(self, name, default):
        queue = getattr(self.current, name) if self.current else []
        return queue.pop(0) if queue else default

    def is_light(self, casino, table):
        if self.light > 0:
            self.light -= 1
            return True
        return False

    def can_I_bet(self, casino, table):
        return self._take("can", True)

    def bet_time_closed(self, casino, table):
        return self._take("closed", True)

    def result_check(self, casino, table, i):
        if i != 1:
            return HISTORY[i - 1]
        result = self._take("results", 0)
        if result == "corner":
            return self.chosen_corner[0]
        if result == "split":
            return self.chosen_split[0]
        return result

    def install(self, host, zelvane, monkeypatch, watch=True):
        host.answers.update(
            is_light=self.is_light, max_bets=self.max_bets, can_I_bet=self.can_I_bet,
            bet_time_closed=self.bet_time_closed, result_check=self.result_check,
            find_best_combination=lambda c, t, cur, amount, v: self.chips(amount),
            optimize_bet_placement=lambda c, t, cur, n, total, v: self.plan(total),
            format_time=lambda seconds: f"{seconds // 60} min {seconds % 60} s")
        if not watch:
            return self
        # Wrap the module's own functions, not an earlier table's watchers.
        corner = getattr(zelvane.get_missed_corner, "__wrapped__", zelvane.get_missed_corner)
        split = getattr(zelvane.get_missed_split, "__wrapped__", zelvane.get_missed_split)

        def watch_corner(*args, **kwargs):
            self.choices.append(("corner", len(args[0]), args[0][:3]))
            self.chosen_corner = corner(*args, **kwargs)
            return self.chosen_corner

        def watch_split(*args, **kwargs):
            self.choices.append(("split", len(args[0]), args[0][:3]))
            self.chosen_split = split(*args, **kwargs)
            return self.chosen_split

        watch_corner.__wrapped__, watch_split.__wrapped__ = corner, split
        monkeypatch.setattr(zelvane, "get_missed_corner", watch_corner)
        monkeypatch.setattr(zelvane, "get_missed_split", watch_split)
        return self


CHIPS = [100, 25, 5, 1, 0.5, 0.1, 0.05, 0.01]


def greedy_chips(amount):
    """Chip value -> count, largest chips first, over whole cents."""
    cents = round(amount * 100)
    counts = {}
    for chip in CHIPS:
        n, cents = divmod(cents, round(chip * 100))
        if n:
            counts[chip] = n
    return counts


def alternating_plan(total):
    """"Old way" for odd cent totals, otherwise a chip-and-doubling plan."""
    if round(total * 100) % 2:
        return "Old way"
    return ([5, 0, 1][: 1 + round(total) % 3], [1, 2, 0, 0])


def random_passes(seed, count, p_open=0.9, p_closed=0.9, p_read=0.9, p_zero=0.45):
    """`count` passes drawn from their own generator: gates, closings and results."""
    rng = random.Random(seed)
    passes = [Pass(can=[rng.random() < 0.85, rng.random() < 0.5, rng.random() < p_open,
                        rng.random() < p_read],
                   closed=[True, rng.random() < p_closed],
                   results=[rng.randint(0, 36), rng.randint(0, 36), rng.randint(0, 36)])]
    for _ in range(count - 1):
        result = 0 if rng.random() < p_zero else rng.randint(0, 36)
        passes.append(Pass(can=[rng.random() < p_open, rng.random() < p_read],
                           closed=[rng.random() < p_closed], results=[result]))
    return passes
