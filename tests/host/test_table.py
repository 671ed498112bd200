from decimal import Decimal

import pytest

from zelvane_host.services.clock import VirtualClock
from zelvane_host.table.table import Table, TableSettings


def spin_to(table, number):
    """Forces the next spin's number."""
    table.wheel.randrange = lambda n: number


def play_round(table, number):
    spin_to(table, number)
    assert table.betting_closed()
    assert table.can_bet()
    return table.ledger.rounds[-1]


def lay(table, chip, corners=(), splits=()):
    table.select_chip(chip)
    for c in corners:
        table.click_corner(c)
    for a, b in splits:
        table.click_split(a, b)


@pytest.mark.parametrize("number, returned", [
    (8, Decimal(9 * 2)),         # inside the corner 8-9-11-12: 8 to 1 plus the stake
    (12, Decimal(9 * 2)),
    (3, Decimal(18 * 1)),        # on the split 3-6: 17 to 1 plus the stake
    (6, Decimal(18 * 1)),
    (0, Decimal(0)),
    (10, Decimal(0)),
])
def test_payouts(table, number, returned):
    assert table.can_bet()
    lay(table, 2, corners=[8])
    lay(table, 1, splits=[(3, 6)])
    start = table.ledger.balance + 3
    played = play_round(table, number)
    assert (played.number, played.staked, played.returned) == (number, 3, returned)
    assert table.ledger.balance == start - 3 + returned
    assert table.ledger.layout == {}


def test_money_is_exact_in_cents(table):
    table.can_bet()
    for _ in range(10):
        lay(table, 0.1, corners=[1])
    assert table.ledger.layout[("corner", frozenset({1, 2, 4, 5}))] == Decimal("1.00")
    assert table.ledger.balance == Decimal("199.00")


@pytest.mark.parametrize("position, error", [
    (("corner", 3), "no corner starts at 3"),    # 3 ends a row
    (("corner", 33), "no corner starts at 33"),
    (("split", (3, 4)), "no split on 3, 4"),      # row break
    (("split", (1, 5)), "no split on 1, 5"),
])
def test_layout_refuses_positions_it_has_not(table, position, error):
    table.select_chip(1)
    kind, where = position
    with pytest.raises(ValueError, match=error):
        table.click_corner(where) if kind == "corner" else table.click_split(*where)


def test_repeat_and_double(table):
    table.can_bet()
    lay(table, 5, corners=[1, 7])
    lay(table, 1, splits=[(3, 6)])
    play_round(table, 0)
    table.repeat()
    table.double()
    assert sorted(table.ledger.layout.values()) == [2, 10, 10]
    assert table.ledger.balance == Decimal(200) - 11 - 22


def test_repeat_after_a_spin_without_bets_lays_the_last_bets(table):
    table.can_bet()
    lay(table, 5, corners=[1])
    play_round(table, 0)
    play_round(table, 0)  # nothing bet
    table.repeat()
    assert list(table.ledger.layout.values()) == [5]


@pytest.mark.parametrize("action, reason", [
    ("over", "over the table maximum"),
    ("broke", "not enough balance"),
    ("late", "betting closed"),
])
def test_refused_chips_are_not_laid(clock, action, reason):
    table = Table(TableSettings(balance=Decimal(50), straight_max=Decimal(10)), clock)
    table.can_bet()
    lay(table, 25, corners=[1])  # a corner takes at most 40
    if action == "over":
        table.double()
    elif action == "broke":
        lay(table, 25, corners=[7, 13])
    else:
        clock.sleep(15)
        lay(table, 1, corners=[7])
    assert table.ledger.refusals[-1].reason == reason
    assert table.ledger.staked() == 25 + (25 if action == "broke" else 0)
    assert table.ledger.balance + table.ledger.staked() == 50


def test_window_follows_the_live_runs_calls(clock):
    """Intake, then a spin bet and settled, in the order the live run asks."""
    table = Table(TableSettings(seed=11, betting_seconds=15, spin_seconds=10), clock)
    shown = [table.result(i) for i in range(1, 14)]
    assert table.can_bet() and clock.elapsed() == 0
    assert table.betting_closed() and clock.elapsed() == 15   # waits for the close
    assert table.can_bet() and clock.elapsed() == 25          # and for the result
    first = table.result(1)
    assert [table.result(i) for i in range(2, 15)] == shown
    assert table.can_bet()                                    # betting gate: open
    lay(table, 1, corners=[1])
    clock.sleep(0.05 + 1)
    assert table.betting_closed() and clock.elapsed() == 40
    assert table.can_bet() and clock.elapsed() == 50
    played = table.ledger.rounds[-1]
    assert played.number == table.result(1) and table.result(2) == first
    assert played.staked == 1
    assert [r.staked for r in table.ledger.rounds] == [0, 1]


def test_late_in_the_window_waits_for_the_next(clock):
    table = Table(TableSettings(betting_seconds=15, spin_seconds=10, last_call_seconds=3),
                  clock)
    clock.sleep(13)
    assert table.can_bet() and clock.elapsed() == 25
    assert len(table.ledger.rounds) == 1


def test_host_gives_up_after_its_patience(clock):
    table = Table(TableSettings(betting_seconds=15, spin_seconds=10, patience_seconds=5),
                  clock)
    assert not table.betting_closed() and clock.elapsed() == 5
    clock.sleep(10)
    assert not table.can_bet() and clock.elapsed() == 20


def test_long_sleeps_spin_rounds_without_bets(table, clock):
    before = list(table.history)
    clock.sleep(25 * 4)
    assert table.result(5) == before[0] and len(table.ledger.rounds) == 4


def test_same_seed_same_table():
    def numbers(seed):
        clock = VirtualClock(0)
        table = Table(TableSettings(seed=seed), clock)
        clock.sleep(25 * 50)
        return [table.result(i) for i in range(1, 70)]
    assert numbers(5) == numbers(5)
    assert numbers(5) != numbers(6)
    assert set(numbers(5)) <= set(range(37))


def test_result_beyond_the_shown_history(table):
    with pytest.raises(IndexError, match="results 1 to 20"):
        table.result(21)


class Terminal:
    def __init__(self):
        self.text = ""

    def isatty(self):
        return True

    def write(self, text):
        self.text += text

    def flush(self):
        pass


def test_progress_bar_draws_on_a_terminal_only():
    from zelvane_host.utils.progress import Progress
    terminal = Terminal()
    with Progress("simulations", 4, stream=terminal, width=8) as bar:
        for _ in range(4):
            bar.advance()
    assert terminal.text.rstrip("\n").split("\r")[-1].startswith("simulations [########] 4/4")
    pipe = Terminal()
    pipe.isatty = lambda: False
    with Progress("simulations", 4, stream=pipe) as bar:
        bar.advance()
    assert pipe.text == ""
