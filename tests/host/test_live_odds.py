"""The native model of the live run's money (zelvane_odds) against the live
run itself: the same spins, played by Zelvane_Strategy on the host stand-in's
table with every window open, give the same balance, stake and level after
every spin and the same outcome."""
import contextlib
import random
import re

import pytest

from support.host import live_money
from support.isolated import run_isolated
from support.paths import ROOT
from zelvane_host.analysis import live_odds as odds
from zelvane_host.services.clock import VirtualClock, as_time_module
from zelvane_host.table.money import to_money
from zelvane_host.services.session import HostSession
from zelvane_host.table.table import TableSettings

POCKETS = 37
# (base_unit, bankroll, goal, max_loss) as the command line passes them
MONEY = {"int": (1, 200, 30, 150), "float": (0.5, 150.75, 20.25, 100.5)}
# Straight-up maximum: no limit in reach, or one that a level-7 stake breaks
STRAIGHT_MAX = {"Won": 100, "Lost": 100, "Table Limit": 1}
SHOWN = re.compile(r"The winning numbers are (\[.*\])$")
SETTLED = ("Balance after result check is ", "The next bet amount is ", "The next level is ")


class RankWheel:
    """The table's wheel: before the first choice, history from its own
    generator; then, for each round, the number at the next rank of the
    covered list the run last printed (uncovered numbers follow in order)."""

    def __init__(self, ranks, seed):
        self.ranks = iter(ranks)
        self.history = random.Random(seed)
        self.covered = None
        self.used = 0

    def randrange(self, n):
        if self.covered is None:
            return self.history.randrange(n)
        rank = next(self.ranks)
        self.used += 1
        rest = [x for x in range(POCKETS) if x not in self.covered]
        return (self.covered + rest)[rank]


class RunOutput:
    """The run's standard output: keeps the wheel on the covered numbers and
    collects (balance, stake, level) of each settled spin, with the ranks
    drawn by then."""

    def __init__(self, wheel):
        self.wheel = wheel
        self.pending, self.settled, self.line = [], [], ""

    def write(self, text):
        self.line += text
        *lines, self.line = self.line.split("\n")
        for line in lines:
            shown = SHOWN.match(line)
            if shown:
                self.wheel.covered = eval(shown.group(1))  # a list of ints, as printed
            for prefix in SETTLED:
                if line.startswith(prefix):
                    self.pending.append(line[len(prefix):])
            if len(self.pending) == 3:
                self.settled.append((tuple(self.pending), self.wheel.used))
                self.pending = []
        return len(text)

    def flush(self):
        pass


def live_run(zelvane, host, tmp_path, monkeypatch, money, corners, coverage, straight, ranks):
    settings = TableSettings(seed=5, balance=to_money(money[1]), straight_max=to_money(straight))
    clock = VirtualClock()
    session = HostSession(data_dir=str(tmp_path), settings=settings, clock=clock)
    wheel = session.table.wheel = RankWheel(ranks, seed=9)
    for name in host.OPERATIONS:
        if hasattr(session, name):
            host.answers[name] = getattr(session, name)
    host.answers["format_time"] = str
    monkeypatch.setattr(zelvane, "time", as_time_module(clock))
    out = RunOutput(wheel)
    random.seed(3)
    with session, contextlib.redirect_stdout(out):
        zelvane.Zelvane_Strategy(settings.casino, settings.table, settings.currency,
                                 money[0], money[1], money[2], money[3],
                                 [corners, coverage], "a@b.example", "v", False)
    maxima = session.max_bets(settings.casino, settings.table)
    outcome = session.records.last_record().result
    return out.settled, outcome, maxima[3]


def ranks_ending(model, money, corners, coverage, corner_maximum, outcome):
    """Spin ranks from seeded generators whose run ends as `outcome` in the
    model within 200 spins, the one that goes deepest in levels."""
    best, deepest = None, 0
    for seed in range(300):
        rng = random.Random(seed)
        ranks = [rng.randrange(POCKETS) for _ in range(200)]
        ended, steps = model.live_trace(*money, corners, coverage, corner_maximum, ranks)
        depth = max((level for _, _, level in steps), default=0)
        if ended == outcome and depth > deepest:
            best, deepest = ranks[:len(steps)], depth
    assert best, f"no seed ends as {outcome}"
    return best


@pytest.mark.parametrize("outcome", ["Won", "Lost", "Table Limit"])
@pytest.mark.parametrize("money", ["int", "float"])
@pytest.mark.parametrize("coverage", [26, 28, 30])
@pytest.mark.parametrize("corners", [1, 2, 3])
def test_same_spins_same_money_as_the_live_run(zelvane, host, tmp_path, monkeypatch, corners,
                                              coverage, money, outcome):
    model = odds.load()
    amounts = MONEY[money]
    corner_maximum = 4 * STRAIGHT_MAX[outcome]  # the corner's multiple of the straight-up
    ranks = ranks_ending(model, amounts, corners, coverage, corner_maximum, outcome)
    settled, ended, table_maximum = live_run(zelvane, host, tmp_path, monkeypatch, amounts,
                                             corners, coverage, STRAIGHT_MAX[outcome], ranks)
    assert table_maximum == corner_maximum
    model_end, steps = model.live_trace(*amounts, corners, coverage, corner_maximum, ranks)
    # Every window open: the k-th settled spin is the k-th round's number.
    assert [used for _, used in settled] == list(range(1, len(settled) + 1))
    assert [lines for lines, _ in settled] == [tuple(map(str, step)) for step in steps]
    assert ended == model_end == outcome



SETTINGS = [
    pytest.param((1, 300, 30, 150, 1, 30, 400), id="int money, no limit in reach"),
    pytest.param((0.5, 150.75, 20.25, 100.5, 2, 28, 4), id="float money, low limit"),
    pytest.param((0.5, 200, 40, 150, 1, 30, 10.0), id="all three stops"),
]


@pytest.mark.parametrize("settings", SETTINGS)
def test_many_runs_match_the_plain_rules(settings):
    """The native runs (their cents, their node graph, their own wheel)
    against the plain transcription on the interpreter's generator."""
    runs = 20_000
    native = odds.live_odds(*settings, runs=runs, seed=4)
    rng = random.Random(8)
    ends = [live_money.run(*settings, lambda: rng.randrange(POCKETS)) for _ in range(runs)]
    for outcome, share in (("Won", native.goal), ("Lost", native.loss_floor),
                           ("Table Limit", native.table_limit)):
        plain = sum(end == outcome for end, _, _ in ends) / runs
        both = (2 * max(plain * (1 - plain), 1 / runs) / runs) ** 0.5
        assert abs(share.value - plain) <= 4 * both, outcome
    spins = [s for _, s, _ in ends]
    mean = sum(spins) / runs
    spread = (sum((s - mean) ** 2 for s in spins) / (runs - 1) / runs * 2) ** 0.5
    assert abs(native.spins.value - mean) <= 4 * spread


def test_trace_equals_the_plain_rules_spin_by_spin():
    model = odds.load()
    for seed in range(40):
        rng = random.Random(seed)
        settings = (rng.choice([1, 0.5, 0.1, 2.5]), rng.choice([100, 250.5, 333.33]),
                    rng.choice([20, 45.5]), rng.choice([80, 99.99]), rng.choice([1, 2, 3]),
                    rng.choice([26, 28, 30]), rng.choice([4, 10, 2.5, 10**6]))
        ranks = [rng.randrange(POCKETS) for _ in range(400)]
        ended, steps = model.live_trace(*settings, ranks)
        spins = iter(ranks)
        outcome, count, balance = live_money.run(*settings, lambda spins=spins: next(spins))
        assert (ended, len(steps)) == (outcome, count)
        assert not steps or str(steps[-1][0]) == str(balance)


def test_runs_depend_on_the_seed_and_count_only():
    settings = (1, 200, 50, 100, 1, 30, 400)
    model = odds.load()
    one = odds.live_odds(*settings, runs=3 * odds.CHUNK // 2, seed=2)
    assert one == odds.live_odds(*settings, runs=3 * odds.CHUNK // 2, seed=2)
    assert one != odds.live_odds(*settings, runs=3 * odds.CHUNK // 2, seed=3)
    assert model.live_runs(*settings, 10, 2, 0) != model.live_runs(*settings, 10, 2, 1)


@pytest.mark.parametrize("settings, error, text", [
    ((0, 200, 50, 100, 1, 30, 400), ValueError, "base unit must be above 0"),
    ((0.001, 200, 50, 100, 1, 30, 400), ValueError, "starting stake"),
    ((1, 200, 50, 100, 4, 30, 400), ValueError, "starting_corners must be 1, 2 or 3"),
    ((1, 200, 50, 100, 1, 27, 400), ValueError, "coverage must be 26, 28 or 30"),
    ((1, "200", 50, 100, 1, 30, 400), TypeError, "plain int or float"),
    ((1, 2**31, 50, 100, 1, 30, 400), ValueError, "at most 2**30"),
    ((1, 200, 50, 100, 1, 30, float("nan")), ValueError, "corner_maximum"),
])
def test_settings_the_model_cannot_play_are_refused(settings, error, text):
    with pytest.raises(error, match=re.escape(text)):
        odds.load().live_trace(*settings, [0])
    with pytest.raises(error, match=re.escape(text)):
        odds.load().live_runs(*settings, 1, 0, 0)


def test_many_settings_on_one_pool_give_each_one_its_own_call():
    settings = [(1, 200, 50, 100, 1, 30, 400), (0.5, 150.75, 20.25, 100.5, 3, 26, 4)]
    runs = 2 * odds.CHUNK + 5
    together = odds.live_odds_many(settings, runs=runs, seed=4, threads=3)
    assert together == [odds.live_odds(*s, runs=runs, seed=4, threads=1) for s in settings]


def test_a_cancel_stops_the_runs_and_an_unset_one_changes_nothing():
    model = odds.load()
    settings = (1, 200, 50, 100, 1, 30, 100)
    unset = model.Cancel()
    assert model.live_runs(*settings, 500, 3, 1, unset) == model.live_runs(*settings, 500, 3, 1)
    assert not unset.is_set()
    stopped = model.Cancel()
    stopped.set()
    with pytest.raises(model.Cancelled):
        model.live_runs(*settings, 500, 3, 1, cancel=stopped)
    with pytest.raises(TypeError, match="cancel must be a Cancel or None, not int"):
        model.live_runs(*settings, 500, 3, 1, 1)


HOST = ROOT / "host"

# Settings whose runs last long: ordinary ones, and those of a very large
# bankroll, whose runs each take some 800,000 spins and make new stakes.
@pytest.mark.parametrize("settings", [(1, 1000, 100, 500, 1, 30, 400),
                                      (0.01, 10**9, 10**9, 10**9, 1, 30, 10**9)])
@pytest.mark.parametrize("threads", [1, None])
def test_an_interrupt_stops_every_stream_at_once(settings, threads):
    """Native workers see no signal: a Cancel stops them, and the pool's
    threads are all gone within half a second of Ctrl-C."""
    ended = run_isolated(f"""
        import json, signal, sys, threading, time
        sys.path.append({str(HOST)!r})
        from zelvane_host.analysis import live_odds
        signal.signal(signal.SIGALRM, signal.default_int_handler)  # as Ctrl-C's
        signal.setitimer(signal.ITIMER_REAL, 1.0)
        start = time.monotonic()
        try:
            live_odds.live_odds(*{settings!r}, runs=10**8, seed=1, threads={threads!r})
            print(json.dumps(["finished"]))
        except KeyboardInterrupt as stop:
            print(json.dumps([time.monotonic() - start - 1.0, threading.active_count(),
                              stop.__notes__]))
    """, timeout=120)
    after, threads_left, (note,) = ended
    assert after < 0.5 and threads_left == 1
    assert re.fullmatch(r"sampling stopped after [\d,]+ of 100,000,000 runs", note)
