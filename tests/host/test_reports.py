import csv
import email
from decimal import Decimal
import json
import math
import subprocess
import sys
import time
import warnings
from pathlib import Path
from email import policy

import pytest
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

from support.host.smtp import free_port
from zelvane_host.services import mail
from zelvane_host.services.graph import BalanceGraph, PlotNotes
from zelvane_host.services.records import Records, RecordsWarning, read_records, read_runs
from zelvane_host.services.session import format_time

RECORD = ["05/03/2025", "Simulated", "Zelvane", 1, 200, 50, 251.0, "Won", "0:41:15"]
MAIL_ARGS = ("Simulated", "European", "player@example.com", "Won", "EUR", 1, 200, 251.0, 50,
             "0:41:15", "Zelvane", "support@zelvane.example")


@pytest.mark.parametrize("seconds, text", [
    (0, "0:00:00"), (59, "0:00:59"), (3600, "1:00:00"), (3725, "1:02:05"), (90061, "25:01:01"),
])
def test_format_time(seconds, text):
    assert format_time(seconds) == text


def save_run(folder, run_id, seed, spins, balances, record=RECORD, table=None):
    records = Records(folder, run_id, seed=seed, settings={"max_loss": 100, "coverage": 28},
                      table=table)
    records.save_balance(spins)
    records.save_balance(balances)
    records.save_data(record)


def test_records_only_grow_one_line_per_run(tmp_path):
    save_run(tmp_path, "run-1", 3, [0, 1, 2], [200, 199, 208.0])
    earlier = {p.name: p.read_bytes() for p in tmp_path.iterdir()}
    save_run(tmp_path, "run-2", 4, [0], [200], RECORD[:7] + ["Lost", "0:00:05"])
    for name, content in earlier.items():
        assert (tmp_path / name).read_bytes().startswith(content)
    rows = list(csv.DictReader((tmp_path / "records.csv").open()))
    assert [(r["run"], r["result"], r["seed"], r["spins"], r["max_loss"], r["coverage"])
            for r in rows] == [("run-1", "Won", "3", "2", "100.00", "28"),
                               ("run-2", "Lost", "4", "0", "100.00", "28")]
    # The strategy's nine values as it handed them.
    assert [rows[0][name] for name in ("base_unit", "final_balance")] == ["1", "251.0"]
    lines = [json.loads(line) for line in (tmp_path / "balances.jsonl").open()]
    assert [(l["run"], l["seed"], l["outcome"], l["spins"], l["final_balance"]) for l in lines] == [
        ("run-1", 3, "Won", 2, 251.0), ("run-2", 4, "Lost", 0, 251.0)]
    assert lines[0]["path"] == {"spins": [0, 1, 2], "balances": [200, 199, 208.0]}
    assert lines[0]["settings"] == {"max_loss": 100, "coverage": 28}


OLD_CSV = ("run,date,casino,strategy,base_unit,initial_balance,goal,final_balance,result,"
           "total_time\r\nold-1,05/03/2025,Simulated,Zelvane,1,200,50,251.0,Won,0:41:15\r\n")
OLD_JSONL = ('{"run": "old-1", "saved_at": "2025-03-05T10:00:00", "values": [0, 1]}\n'
             '{"run": "old-1", "saved_at": "2025-03-05T10:00:00", "values": [200, 251.0]}\n')


# A file of the next age: the seed, spins and max loss at the end, one JSON
# object per run, no table figures.
MIDDLE_CSV = ("run,date,casino,strategy,base_unit,initial_balance,goal,final_balance,result,"
              "total_time,seed,spins,max_loss\r\n"
              "mid-1,05/03/2025,Simulated,Zelvane,1,200,50,251.0,Won,0:41:15,3,2,100\r\n")
MIDDLE_JSONL = ('{"run": "mid-1", "saved_at": "2025-03-05T10:00:00", "seed": 3, "settings": {}, '
                '"outcome": "Won", "spins": 2, "final_balance": 251.0, '
                '"path": {"spins": [0, 1, 2], "balances": [200, 199, 251.0]}}\n')


@pytest.mark.parametrize("csv_text, jsonl, old", [
    (OLD_CSV, OLD_JSONL, ("old-1", None, None, 1, None)),
    (MIDDLE_CSV, MIDDLE_JSONL, ("mid-1", "3", None, 2, None)),
])
def test_files_begun_before_the_named_fields_stay_readable(tmp_path, csv_text, jsonl, old):
    (tmp_path / "records.csv").write_bytes(csv_text.encode())
    (tmp_path / "balances.jsonl").write_text(jsonl)
    save_run(tmp_path, "new-1", 9, [0, 1, 2], [200, 190, 199.0],
             table=lambda: (Decimal("187.5"), 8))
    assert (tmp_path / "records.csv").read_bytes().startswith(csv_text.encode())
    assert (tmp_path / "balances.jsonl").read_text().startswith(jsonl)
    rows = read_records(tmp_path / "records.csv")
    assert [(r["run"], r["seed"], r["table_balance"]) for r in rows] == [
        old[:3], ("new-1", "9", "187.50")]
    assert (rows[1]["refused_chips"], rows[1]["result"], rows[1]["spins"]) == ("8", "Won", "2")
    runs = read_runs(tmp_path / "balances.jsonl")
    assert [(r["run"], r["spins"], r["final_balance"], r["table_balance"]) for r in runs] == [
        (old[0], old[3], 251.0, old[4]), ("new-1", 2, 251.0, 187.5)]
    assert runs[1]["refused_chips"] == 8
    assert runs[0]["path"]["balances"][-1] == 251.0


def cut_last_line(path, keep):
    """The file as a write cut short leaves it: its last line's first
    `keep` bytes, or all of it but the last -keep when keep < 0."""
    data = path.read_bytes()
    start = data.rstrip(b"\n").rfind(b"\n") + 1
    end = start + keep if keep >= 0 else len(data) + keep
    path.write_bytes(data[:end])
    return data[:end]


# Where run-1's write stopped, in bytes of its last line (negative: from the
# end), and whether its CSV row and its JSON line survive as whole records.
@pytest.mark.parametrize("keep, csv_whole, json_whole", [
    (5, False, False),        # a few bytes
    (60, False, False),       # into the fields
    (-2, False, False),       # all but the line end: the last field may be cut
    (-1, True, True),         # all but the line feed: every field is there
])
def test_a_record_after_a_cut_line_stands_on_its_own(tmp_path, keep, csv_whole, json_whole):
    save_run(tmp_path, "run-1", 3, [0, 1, 2], [200, 199, 208.0])
    cut = {name: cut_last_line(tmp_path / name, keep)
           for name in ("records.csv", "balances.jsonl")}
    save_run(tmp_path, "run-2", 4, [0, 1], [200, 201.0])
    for name, before in cut.items():
        assert (tmp_path / name).read_bytes().startswith(before)
    with warnings.catch_warnings(record=True) as told:
        warnings.simplefilter("always")
        rows = read_records(tmp_path / "records.csv")
        runs = read_runs(tmp_path / "balances.jsonl")
    assert [r["run"] for r in rows] == ["run-1"] * csv_whole + ["run-2"]
    assert rows[-1]["seed"] == "4" and rows[-1]["refused_chips"] == ""
    assert [r["run"] for r in runs] == ["run-1"] * json_whole + ["run-2"]
    assert runs[-1]["path"] == {"spins": [0, 1], "balances": [200, 201.0]}
    assert (rows.cut, runs.cut) == (1 - csv_whole, 1 - json_whole)
    said = [str(w.message) for w in told if issubclass(w.category, RecordsWarning)]
    assert said == [f"{tmp_path / name}: 1 line cut short by an interrupted write skipped"
                    for name, whole in (("records.csv", csv_whole),
                                        ("balances.jsonl", json_whole)) if not whole]


def test_readers_skip_a_cut_last_line(tmp_path):
    save_run(tmp_path, "run-1", 3, [0, 1, 2], [200, 199, 208.0])
    save_run(tmp_path, "run-2", 4, [0, 1], [200, 201.0])
    for name in ("records.csv", "balances.jsonl"):
        cut_last_line(tmp_path / name, 30)
    with pytest.warns(RecordsWarning, match="1 line cut short"):
        assert [r["run"] for r in read_records(tmp_path / "records.csv")] == ["run-1"]
    with pytest.warns(RecordsWarning, match="1 line cut short"):
        assert [r["run"] for r in read_runs(tmp_path / "balances.jsonl")] == ["run-1"]


@pytest.mark.skipif(sys.platform == "win32", reason="no file-size limit")
def test_a_run_cut_by_the_file_size_limit_leaves_the_next_run_whole(tmp_path):
    """A real cut write: run-1 stops at a file-size limit ("File too large"),
    run-2 runs with the limit lifted."""
    code = ("import os, resource, signal, sys; sys.path.append(sys.argv[1])\n"
            "from zelvane_host.services.records import Records\n"
            "signal.signal(signal.SIGXFSZ, signal.SIG_IGN)\n"
            "def save(run_id):\n"
            "    r = Records(sys.argv[2], run_id, seed=1)\n"
            "    r.save_balance(list(range(500)))\n"
            "    r.save_balance([200.0] * 500)\n"
            f"    r.save_data({RECORD!r})\n"
            "save('run-0')\n"
            "size = os.path.getsize(os.path.join(sys.argv[2], 'balances.jsonl'))\n"
            "soft, hard = resource.getrlimit(resource.RLIMIT_FSIZE)\n"
            "resource.setrlimit(resource.RLIMIT_FSIZE, (size + 2000, hard))\n"
            "try:\n"
            "    save('run-1')\n"
            "except OSError as error:\n"
            "    print(error.strerror)\n"
            "resource.setrlimit(resource.RLIMIT_FSIZE, (soft, hard))\n"
            "save('run-2')\n")
    host = str(Path(mail.__file__).parents[2])
    done = subprocess.run([sys.executable, "-c", code, host, str(tmp_path)], text=True,
                          capture_output=True, check=True)
    assert done.stdout.strip() == "File too large"
    with pytest.warns(RecordsWarning, match="balances.jsonl: 1 line cut short"):
        runs = read_runs(tmp_path / "balances.jsonl")
    assert [r["run"] for r in runs] == ["run-0", "run-2"]
    assert runs[1]["path"]["balances"] == [200.0] * 500
    # run-1 failed before its row: the table of runs holds the two whole ones.
    assert [r["run"] for r in read_records(tmp_path / "records.csv")] == ["run-0", "run-2"]


def test_record_of_the_wrong_length_is_refused(tmp_path):
    with pytest.raises(ValueError, match="9 values, not 8"):
        Records(tmp_path, "r").save_data(RECORD[:8])
    assert not (tmp_path / "records.csv").exists()


class Inbox:
    def __init__(self):
        self.messages = []
        self.logins = []

    async def handle_DATA(self, server, session, envelope):
        self.messages.append(envelope)
        return "250 OK"


def authenticator(inbox):
    def check(server, session, envelope, mechanism, auth_data):
        inbox.logins.append((auth_data.login.decode(), auth_data.password.decode()))
        return AuthResult(success=auth_data.password == b"s3cret")
    return check


@pytest.fixture
def smtp_server():
    inbox = Inbox()
    controller = Controller(inbox, hostname="127.0.0.1", port=free_port(),
                            authenticator=authenticator(inbox), auth_require_tls=False)
    controller.start()
    yield inbox, controller.port
    controller.stop()


def test_report_is_delivered_over_smtp(smtp_server, tmp_path, monkeypatch, capsys):
    inbox, port = smtp_server
    monkeypatch.setenv(mail.PASSWORD_VARIABLE, "s3cret")
    settings = mail.SmtpSettings(host="127.0.0.1", port=port, user="zelvane")
    delivery = mail.deliver(mail.compose(*MAIL_ARGS), settings, tmp_path / "outbox", "run")
    assert delivery.how == "smtp", delivery.note
    assert inbox.logins == [("zelvane", "s3cret")]
    (envelope,) = inbox.messages
    assert envelope.rcpt_tos == ["player@example.com"]
    message = email.message_from_bytes(envelope.content, policy=policy.default)
    assert message["Subject"] == "Zelvane on Simulated European: Won"
    body = message.get_content()
    assert {"Base unit:       1.00", "Final balance:   251.00", "Time played:     0:41:15"} <= set(
        body.splitlines())
    assert not (tmp_path / "outbox").exists()
    assert "s3cret" not in capsys.readouterr().out + repr(delivery)


def test_wrong_password_keeps_the_report_in_the_outbox(smtp_server, tmp_path, monkeypatch):
    inbox, port = smtp_server
    monkeypatch.setenv(mail.PASSWORD_VARIABLE, "wrong-one")
    settings = mail.SmtpSettings(host="127.0.0.1", port=port, user="zelvane", timeout=2)
    delivery = mail.deliver(mail.compose(*MAIL_ARGS), settings, tmp_path / "outbox", "run")
    assert delivery.how == "outbox" and delivery.note.startswith("SMTP failed")
    assert ("zelvane", "wrong-one") in inbox.logins
    assert "wrong-one" not in delivery.note
    assert inbox.messages == []


@pytest.mark.parametrize("host", ["", "127.0.0.1"])
def test_outbox_without_a_server(tmp_path, host):
    settings = mail.SmtpSettings(host=host, port=free_port(), timeout=2)
    message = mail.compose(*MAIL_ARGS)
    first = mail.deliver(message, settings, tmp_path / "outbox", "run")
    second = mail.deliver(message, settings, tmp_path / "outbox", "run")
    assert (first.how, second.how) == ("outbox", "outbox")
    assert first.where != second.where  # an earlier report is never overwritten
    saved = email.message_from_bytes(Path(first.where).read_bytes(), policy=policy.default)
    assert saved["To"] == "player@example.com" and "Result:" in saved.get_content()
    assert bool(first.note) == bool(host)


def test_password_not_sent_in_the_clear_to_a_remote_server(monkeypatch):
    calls = []

    class Plain:
        def __init__(self, *a, **k): pass
        def __enter__(self): return self
        def __exit__(self, *a): pass
        def ehlo(self): pass
        def has_extn(self, name): return False
        def login(self, *a): calls.append("login")
        def send_message(self, m): calls.append("send")

    monkeypatch.setattr(mail.smtplib, "SMTP", Plain)
    monkeypatch.setattr(mail, "_is_loopback", lambda host: False)
    settings = mail.SmtpSettings(host="mail.example.com", port=587, user="u")
    with pytest.raises(mail.smtplib.SMTPException, match="unencrypted"):
        mail.send(mail.compose(*MAIL_ARGS), settings, "pw")
    assert calls == []


def test_header_injection_is_refused():
    with pytest.raises(ValueError):
        mail.compose(*MAIL_ARGS[:2], "a@example.com\nBcc: b@example.com", *MAIL_ARGS[3:])\
            .as_bytes()


def test_graph_writes_a_png_without_a_display(tmp_path, no_display, capsys):
    path = tmp_path / "plots" / "run.png"
    graph = BalanceGraph("Live Stats", "Zelvane", "assets/Merovan_logo.ico", 200, str(path),
                         show_window=True)
    graph.update("Zelvane", [0, 1, 2, 3], [200, 199, 197.0, 206.0], 3.0)
    graph.run()
    assert path.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert f"Balance graph written to {path}" in capsys.readouterr().out


def test_graph_refuses_lists_of_different_length(tmp_path):
    graph = BalanceGraph("Live Stats", "Zelvane", "", 200, str(tmp_path / "g.png"), False)
    with pytest.raises(ValueError):
        graph.update("Zelvane", [0, 1], [200], 0)


def test_graph_shows_goal_floor_hits_and_levels_without_an_offset(tmp_path, no_display):
    import matplotlib
    matplotlib.use("Agg")
    from matplotlib import pyplot
    start = 1_000_000_000
    notes = PlotNotes(
        title="Zelvane, seed 3: bankroll 1,000,000,000.00", outcome="Lost after 3 spins",
        lines=[(start + 300, "goal 1,000,000,300.00", "goal"),
               (start - 35_000, "loss floor 999,965,000.00", "floor")],
        hits=[(2, start + 5)], positions=[(1, 1), (2, 2), (3, 1)], most_positions=9)
    graph = BalanceGraph("Live Stats", "Zelvane", "", start, str(tmp_path / "g.png"), False,
                         notes=lambda: notes)
    graph.update("Zelvane", [0, 1, 2, 3], [start, start - 1, start + 5, start - 34_990], 0)
    figure = graph._figure(pyplot)
    figure.canvas.draw()
    balance, level = figure.axes
    assert balance.get_title() == "Zelvane, seed 3: bankroll 1,000,000,000.00\nLost after 3 spins"
    legend = [text.get_text() for text in balance.get_legend().get_texts()]
    assert legend == ["balance", "goal 1,000,000,300.00", "loss floor 999,965,000.00", "hit (1)"]
    assert balance.yaxis.get_offset_text().get_text() == ""
    ticks = [t.get_text() for t in balance.get_yticklabels() if t.get_text()]
    assert "1,000,000,000" in ticks and all(t.startswith(("999,9", "1,000,0")) for t in ticks)
    assert level.get_ylabel() == "positions\ncovered" and level.get_ylim() == (0.5, 9.5)
    pyplot.close(figure)


def test_a_long_run_is_drawn_thinned_and_fitted(tmp_path, no_display):
    """10^5 spins: the path through every bucket's extremes, the hit markers
    sampled, the axis fitted to the path with the far lines said to be off
    it, the positions inside their panel, the table's balance only where it
    parts from the strategy's, a title that fits."""
    import random

    import matplotlib
    matplotlib.use("Agg")
    from matplotlib import pyplot
    from zelvane_host.utils.thinning import Sample, Thinned

    n, start = 100_000, 1_000_000_000
    rng = random.Random(5)
    balances, balance = [start], start
    hits, table, positions = Sample(), Thinned(), Thinned()
    for spin in range(1, n + 1):
        balance += rng.choice((-3, -1, 8))
        balances.append(balance)
        if spin % 3 == 0:
            hits.add((spin, balance))
        parted = 60_000 <= spin < 61_000
        table.add(spin, balance - 500 * parted, parted)
        positions.add(spin, min(9, 1 + spin % 40))
    lowest = min(balances)
    notes = PlotNotes(
        title="Zelvane, seed 7: " + ", ".join(["bankroll 1,000,000,000.00"] * 6),
        outcome="Table Limit after 100,000 spins; stopped: " + "x" * 150,
        lines=[(2 * start, "target balance 2,000,000,000.00", "goal"),
               (start, "bankroll 1,000,000,000.00", "start"), (0, "loss floor 0.00", "floor")],
        hits=hits.items, hit_count=len(hits), positions=positions.points(), most_positions=9,
        table=table.points())
    graph = BalanceGraph("Live Stats", "Zelvane", "", start, str(tmp_path / "g.png"), False,
                         notes=lambda: notes)
    graph.update("Zelvane", list(range(n + 1)), balances, 0)
    figure = graph._figure(pyplot)
    figure.canvas.draw()
    balance_axes, level_axes = figure.axes
    path, table_line = balance_axes.get_lines()[:2]
    assert len(path.get_xdata()) <= 4 * 2000
    assert min(path.get_ydata()) == lowest and max(path.get_ydata()) == max(balances)
    low, high = balance_axes.get_ylim()
    assert lowest - (high - low) * 0.2 < low < lowest and max(balances) < high
    legend = [t.get_text() for t in balance_axes.get_legend().get_texts()]
    assert "target balance 2,000,000,000.00 (above)" in legend
    assert "loss floor 0.00 (below)" in legend
    assert f"hit ({n // 3:,}; {len(hits.items):,} marked, evenly spread)" in legend
    assert len(hits.items) <= 400
    drawn = [x for x, y in zip(table_line.get_xdata(), table_line.get_ydata()) if not math.isnan(y)]
    assert drawn and min(drawn) > 59_000 and max(drawn) < 62_000
    assert level_axes.get_ylim() == (0.5, 9.5)
    title = balance_axes.get_title()
    assert len(title.splitlines()) >= 4 and all(len(line) <= 110 for line in title.splitlines())
    assert balance_axes.title.get_window_extent().x1 <= figure.bbox.x1
    pyplot.close(figure)


def test_runs_with_one_name_get_their_own_ids(tmp_path):
    """Sessions started from one stem, in sequence and at once from several
    processes, never share an id, whether or not they leave a plot."""
    import subprocess
    import sys

    from zelvane_host.services.session import HostSession

    first = HostSession(str(tmp_path), run_id="same").run_id
    second = HostSession(str(tmp_path), run_id="same").run_id
    code = ("import sys; sys.path.append(sys.argv[1])\n"
            "from zelvane_host.services.session import HostSession\n"
            "print(HostSession(sys.argv[2], run_id='same').run_id)\n")
    host = str(Path(mail.__file__).parents[2])
    started = [subprocess.Popen([sys.executable, "-c", code, host, str(tmp_path)],
                                stdout=subprocess.PIPE, text=True) for _ in range(8)]
    at_once = [p.communicate()[0].strip() for p in started]
    ids = [first, second, *at_once]
    assert len(set(ids)) == len(ids)
    for run_id in ids:
        marker = tmp_path / "runs" / run_id
        assert marker.stat().st_mode & 0o777 == 0o644
        assert json.loads(marker.read_text())["run"] == run_id


def test_records_written_at_once_stay_whole(tmp_path):
    """Processes appending records at once, from the first record of a new
    file on: one header, every line whole."""
    import subprocess
    import sys

    folders = [tmp_path / str(k) for k in range(10)]
    code = ("import sys, time; sys.path.append(sys.argv[1])\n"
            "from zelvane_host.services.records import Records\n"
            "for n, folder in enumerate(sys.argv[4:]):\n"
            "    time.sleep(max(0, float(sys.argv[2]) + 0.1 * n - time.time()))\n"
            "    r = Records(folder, f'{sys.argv[3]}-{n}', seed=n)\n"
            "    r.save_balance(list(range(2000)))\n"
            "    r.save_balance([200.0] * 2000)\n"
            f"    r.save_data({RECORD!r})\n")
    host = str(Path(mail.__file__).parents[2])
    start = time.time() + 1.5
    started = [subprocess.Popen([sys.executable, "-c", code, host, str(start), f"p{k}",
                                 *map(str, folders)]) for k in range(6)]
    assert [p.wait() for p in started] == [0] * 6
    for n, folder in enumerate(folders):
        rows = list(csv.reader((folder / "records.csv").open(newline="")))
        assert rows[0][0] == "run" and [row[0] for row in rows].count("run") == 1
        assert sorted(row[0] for row in rows[1:]) == [f"p{k}-{n}" for k in range(6)]
        lines = (folder / "balances.jsonl").read_text().splitlines()
        assert sorted(json.loads(line)["run"] for line in lines) == [f"p{k}-{n}" for k in range(6)]
