"""Playing a recorded history of winning numbers in place of the seeded wheel."""
import json
import random

import pytest

from support.host.cli_runs import has_entry_point, records, run_cli, summary_value
from zelvane_host.table.table import CLOSED_MAXIMUM, Table, TableSettings
from zelvane_host.table.wheels import BadRecording, RecordedWheel, parse_numbers

live_run = pytest.mark.skipif(not has_entry_point("Zelvane_Strategy"),
                              reason="the built Zelvane has no Zelvane_Strategy")


@pytest.mark.parametrize("lines, numbers", [
    (["0\n", "36\n", "17\n"], (0, 36, 17)),
    (["# from the table on Friday\n", "\n", " 5 \n", "12  # a late one\n", "\t\n"], (5, 12)),
    (["07\n", "  \n"], (7,)),
    ([], ()),
])
def test_numbers_read(lines, numbers):
    assert parse_numbers(lines, "spins.txt") == numbers


@pytest.mark.parametrize("bad, shown", [
    ("37", "'37'"), ("-1", "'-1'"), ("1.5", "'1.5'"), ("3 4", "'3 4'"), ("red", "'red'"),
    ("٣", "'٣'"),  # a digit, but not one a table shows
])
def test_bad_line_named_with_its_number(bad, shown):
    lines = ["# header\n", "4\n", "\n", bad + "\n", "5\n"]
    with pytest.raises(BadRecording, match=rf"^spins.txt line 4: {shown} is not a winning number"):
        parse_numbers(lines, "spins.txt")


def recorded_table(clock, count):
    numbers = [random.Random(1).randrange(37) for _ in range(count)]
    settings = TableSettings(betting_seconds=15, spin_seconds=10, last_call_seconds=3)
    return Table(settings, clock, wheel=RecordedWheel(numbers)), numbers


def test_board_then_rounds_in_file_order(clock):
    table, numbers = recorded_table(clock, 25)
    # The board is the file's first 20, the newest (the 20th) first.
    assert [table.result(i) for i in range(1, 21)] == numbers[19::-1]
    for number in numbers[20:]:
        assert table.betting_closed() and table.can_bet()
        assert table.result(1) == number
    assert not table.can_bet()  # played out: nothing lands any more
    assert table.max_bets() == [CLOSED_MAXIMUM] * 7


def test_closes_before_a_pass_it_could_not_settle(clock):
    # 20 for the board and 2 for the first spin: the first pass may play.
    table, _ = recorded_table(clock, 23)
    assert table.max_bets()[3] > 0
    # A pass that watches the board's round and bets the next leaves one.
    table.betting_closed(), table.can_bet()
    table.betting_closed(), table.can_bet()
    assert table.max_bets()[3] > 0  # a window is open and one number left for it
    clock.sleep(13)                 # too late to bet this window: the pass needs two
    assert table.max_bets()[3] == CLOSED_MAXIMUM


def test_seeded_table_never_closes(clock):
    table = Table(TableSettings(seed=3), clock)
    for _ in range(50):
        table.betting_closed(), table.can_bet()
    assert not table.closed and table.max_bets()[3] > 0


def write_spins(path, numbers):
    path.write_text("# recorded at a real table\n" + "".join(f"{n}\n\n" for n in numbers))
    return path


@live_run
def test_run_plays_the_recording_to_its_end(tmp_path):
    numbers = [random.Random(8).randrange(37) for _ in range(60)]
    spins = write_spins(tmp_path / "spins.txt", numbers)
    data = tmp_path / "data"
    done = run_cli("play", "--spins", spins, "--data-dir", data, "--bankroll", 500, "--goal",
                   400, "--max-loss", 400, "--no-window", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    played = [int(line.split()[3]) for line in done.stdout.splitlines()
              if line.startswith("spin ")]
    # Every number after the board and the watched round, in order, and none made up.
    assert played == numbers[21:]
    outcome = summary_value(done.stdout, "Outcome")
    assert f"stopped: out of recorded spins after {len(played)} " in outcome
    assert summary_value(done.stdout, "Difference (table - strategy)") == "0.00"
    (record,) = records(data)
    assert record["stop"].startswith(f"out of recorded spins after {len(played)} ")
    assert int(record["spins"]) == len(played)
    (run,) = [json.loads(line) for line in (data / "balances.jsonl").open()]
    assert run["stop"] == record["stop"] and run["settings"]["spins"] == str(spins)


@live_run
def test_run_that_ends_first_says_its_own_stop(tmp_path):
    spins = write_spins(tmp_path / "spins.txt", [random.Random(2).randrange(37)
                                                  for _ in range(500)])
    data = tmp_path / "data"
    done = run_cli("play", "--spins", spins, "--data-dir", data, "--goal", 2, "--no-window",
                   cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    stop = summary_value(done.stdout, "Outcome").split("; stopped: ")[1]
    assert not stop.startswith("out of recorded spins")
    (record,) = records(data)
    assert record["result"] in ("Won", "Lost") and record["stop"] == stop


@pytest.mark.parametrize("content, message", [
    ("1\n2\n\n# note\n40\n", "spins.txt line 5: '40' is not a winning number"),
    ("".join(f"{n % 37}\n" for n in range(21)), "holds 21 winning numbers; a run needs at "
                                                "least 22"),
    (b"\xff\xfe1\n", "is not a text file of winning numbers"),
])
def test_refused_before_anything_is_written(tmp_path, content, message):
    spins = tmp_path / "spins.txt"
    spins.write_bytes(content if isinstance(content, bytes) else content.encode())
    data = tmp_path / "data"
    done = run_cli("play", "--spins", spins, "--data-dir", data, cwd=tmp_path)
    assert done.returncode == 2
    assert message in done.stderr and "Traceback" not in done.stderr
    assert not data.exists()
