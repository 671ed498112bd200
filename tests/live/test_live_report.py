"""The end of a live run: the outcome label and what is handed to the host."""

import types

import pytest

from support.live import fakes
from support.live.fakes import first, spin

C, T = "Casino_A", "T7"


def with_limits(bench, table, limits):
    """The table's corner maximum at each max_bets call, in turn."""
    limits = iter(limits)
    bench.host.answers["max_bets"] = lambda c, t: table.max_bets(c, t)[:3] + [next(limits)]


def record(bench):
    return bench.calls("save_data")[0][1][0]


@pytest.mark.parametrize("passes, changes, label", [
    ([first("corner")], dict(goal=5), "Won"),
    ([first()], dict(max_loss=2), "Lost"),
    ([first(), spin()], dict(), "Table Limit"),
    ([first()], dict(max_loss=0.5), "Tied"),
])
def test_outcome_labels(bench, live_args, passes, changes, label):
    bench.use(fakes.Table(passes))
    bench.run(*live_args(**changes))
    assert record(bench)[7] == label


def test_goal_wins_even_over_the_table_limit(bench, live_args):
    table = bench.use(fakes.Table([first("corner")]))
    with_limits(bench, table, [10, 0, 0])
    bench.run(*live_args(goal=5))
    assert record(bench)[7] == "Won"


def test_table_limit_that_lifts_before_the_end_is_tied(bench, live_args):
    table = bench.use(fakes.Table([first()]))
    with_limits(bench, table, [10, 0.1, 10])
    bench.run(*live_args())
    assert record(bench)[7] == "Tied"
    assert bench.names().count("max_bets") == 3


def test_record_and_email(bench, live_args):
    bench.use(fakes.Table([first(), spin()]))
    bench.run(*live_args(base_unit=1.005, initial_balance=500.125, goal=20.555, max_loss=90))
    end = bench.names()[-7:]
    assert end == ["max_bets", "time", "format_time", "save_balance", "save_balance", "save_data",
                   "send_email"]
    seconds = int(sum(bench.sleeps()))
    assert bench.calls("format_time")[0][1] == (seconds,)
    total = f"{seconds // 60} min {seconds % 60} s"
    spins, balances = (c[1][0] for c in bench.calls("save_balance"))
    assert spins == [0, 1, 2]
    # The stake r(1 * 1.005) is 1.0: 1.005 is stored just below itself.
    assert balances == [500.12, 499.12, 497.12]
    final = 497.12
    # 20.555 is stored just below itself too.
    assert record(bench) == ["05/03/2025", C, "Zelvane", 1.005, 500.12, 20.55, final,
                             "Table Limit", total]
    assert bench.calls("send_email") == [("send_email", (
        C, T, "user@example.com", "Table Limit", "USD", 1.005, 500.12, final, 20.55, total,
        "Zelvane"), {"from_addr": "support@zelvane.example"})]


def test_elapsed_time_is_cut_to_whole_seconds(bench, live_args):
    clock = iter([1000.0, 1059.9])
    clock_time = types.SimpleNamespace(sleep=bench.time.sleep, time=lambda: next(clock))
    bench.monkeypatch.setattr(bench.zelvane, "time", clock_time)
    bench.use(fakes.Table([first()]))
    bench.run(*live_args())
    assert bench.calls("format_time")[0][1] == (59,)


@pytest.mark.parametrize("setting, sender", [(None, "support@zelvane.example"),
                                             ("", "support@zelvane.example"),
                                             ("reports@example.org", "reports@example.org")])
def test_sender_address_from_the_environment(bench, live_args, monkeypatch, setting, sender):
    if setting is not None:
        monkeypatch.setenv("ZELVANE_FROM_ADDR", setting)
    bench.use(fakes.Table([first()]))
    bench.run(*live_args())
    assert bench.calls("send_email")[0][2] == {"from_addr": sender}


def test_graph_gets_the_last_point_then_runs(bench, live_args):
    bench.use(fakes.Table([first(), spin()]))
    bench.run(*live_args(liveStats=True))
    tail = [e for e in bench.events if e[0] in ("update_graph", "keep_alive", "run",
                                               "send_email")][-4:]
    assert tail == [("update_graph", ("Zelvane", [0, 1, 2], [100, 99, 97.0], 0)),
                    ("keep_alive", ()), tail[2], ("run", ())]
    assert tail[2][0] == "send_email" and bench.names()[-1] == "run"


def test_failing_email_keeps_the_saved_data_and_skips_the_graph(bench, live_args):
    bench.use(fakes.Table([first()]))

    def refuse(*args, **kwargs):
        raise ConnectionError("mail server down")

    bench.host.answers["send_email"] = refuse
    outcome = bench.run(*live_args(liveStats=True))
    assert outcome == ("raised", ConnectionError, "mail server down")
    assert "save_data" in bench.names() and "run" not in bench.names()


def test_host_error_ends_the_run_without_report(bench, live_args):
    bench.use(fakes.Table([first(), spin()]))

    def broken(*args):
        raise RuntimeError("table lost")

    bench.host.answers["click_on_square"] = broken
    outcome = bench.run(*live_args())
    assert outcome == ("raised", RuntimeError, "table lost")
    assert not {"save_balance", "save_data", "send_email"} & set(bench.names())


def test_arguments_by_keyword(bench, live_args):
    names = ["casino", "table", "currency", "base_unit", "initial_balance", "goal", "max_loss",
             "number", "to_addr", "version", "liveStats"]
    bench.use(fakes.Table([first(), spin()]))
    bench.run(*live_args())
    by_position = list(bench.events)
    bench.use(fakes.Table([first(), spin()]))
    bench.run(**dict(zip(names, live_args())))
    assert bench.events == by_position
