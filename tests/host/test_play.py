"""End-to-end runs of the command line against the built strategy module."""
import email
import json
import re
import subprocess
from decimal import Decimal
from email import policy
from pathlib import Path

import pytest
from aiosmtpd.controller import Controller

from support.host.cli_runs import ROOT, cli_env, has_entry_point, records, run_cli, summary_value
from support.host.smtp import free_port

live_run = pytest.mark.skipif(not has_entry_point("Zelvane_Strategy"),
                              reason="the built Zelvane has no Zelvane_Strategy")
estimates = pytest.mark.skipif(not has_entry_point("Zelvane_Optimal_Base_Unit"),
                               reason="the built Zelvane has no Zelvane_Optimal_Base_Unit")

PNG = b"\x89PNG\r\n\x1a\n"


def play(tmp_path, *options, env=None):
    tmp_path.mkdir(parents=True, exist_ok=True)
    data = tmp_path / "data"
    done = run_cli("play", "--data-dir", data, *options, cwd=tmp_path, env=env)
    assert done.returncode == 0, done.stderr
    assert "Traceback" not in done.stderr
    return done.stdout, data


def money(text):
    return Decimal(text.replace(",", ""))


def check_books(stdout):
    """The ledger and the strategy agree, or every difference has its cause."""
    assert "not traced to a spin" not in stdout
    difference = money(summary_value(stdout, "Difference (table - strategy)"))
    causes = [line for line in stdout.splitlines() if re.search(r" over [\d,]+ spins?: ", line)]
    traced = sum(money(line.split()[0]) for line in causes)
    assert traced == difference
    return difference, causes


@live_run
@pytest.mark.parametrize("corners", [1, 2, 3])
@pytest.mark.parametrize("coverage", [26, 28, 30])
def test_play_each_setting(tmp_path, corners, coverage):
    stdout, data = play(tmp_path, "--seed", 3, "--starting-corners", corners,
                        "--coverage", coverage, "--bankroll", 300, "--goal", 60,
                        "--max-loss", 250)
    outcome = summary_value(stdout, "Outcome").split()[0]
    assert outcome in ("Won", "Lost", "Table Limit", "Tied")
    (record,) = records(data)
    assert record["result"] == outcome and record["strategy"] == "Zelvane"
    assert Decimal(record["final_balance"]) == money(
        summary_value(stdout, "Final balance, strategy's bookkeeping"))
    spin_lines = [l for l in stdout.splitlines() if l.startswith("spin ")]
    assert len(spin_lines) == int(summary_value(stdout, "Outcome").split()[2])
    (run,) = [json.loads(l) for l in (data / "balances.jsonl").open()]
    assert (run["run"], run["seed"], run["outcome"]) == (record["run"], 3, outcome)
    assert run["settings"]["starting_corners"] == corners
    assert run["settings"]["coverage"] == coverage
    assert run["spins"] == len(spin_lines) == int(record["spins"])
    path = run["path"]
    assert len(path["spins"]) == len(path["balances"])
    assert path["balances"][0] == 300 and path["spins"][-1] == len(spin_lines)
    assert (record["seed"], record["max_loss"], record["starting_corners"],
            record["coverage"]) == ("3", "250.00", str(corners), str(coverage))
    # The table's figures beside the strategy's, in the stand-in's money style.
    assert record["table_balance"] == summary_value(
        stdout, "Final balance, table ledger").replace(",", "")
    assert record["refused_chips"] == "0"
    assert run["table_balance"] == float(record["table_balance"]) and run["refused_chips"] == 0
    plot = Path(summary_value(stdout, "Plot"))
    assert plot.read_bytes()[:8] == PNG
    mail = Path(summary_value(stdout, "E-mail"))
    assert mail.parent == data / "outbox"
    report = email.message_from_bytes(mail.read_bytes(), policy=policy.default)
    assert report["Subject"] == f"Zelvane on Simulated European: {outcome}"
    difference, _ = check_books(stdout)
    if coverage == 30:
        assert difference == 0


@live_run
@pytest.mark.parametrize("options, outcome, stop", [
    (("--seed", 11, "--goal", 5, "--max-loss", 150), "Won",
     "the balance 211.00 reached the target balance 205.00"),
    (("--seed", 11, "--goal", 1000, "--max-loss", 30), "Lost",
     r"the next stake [\d.]+ would take the balance [\d.]+ below the loss floor 170.00"),
    (("--seed", 11, "--goal", 1000, "--max-loss", 190, "--straight-max", 1), "Table Limit",
     r"the per-corner share [\d.]+ of the next stake [\d.]+ is above the table's corner "
     r"maximum 4.00"),
    # Lost with the balance above the floor: the reason is the next stake.
    (("--seed", 3, "--starting-corners", 2, "--coverage", 28, "--bankroll", 500, "--goal", 100),
     "Lost", "the next stake 84.00 would take the balance 460.00 below the loss floor 400.00"),
])
def test_run_ends_on_each_stop_rule_and_names_it(tmp_path, options, outcome, stop):
    stdout, data = play(tmp_path, "--bankroll", 200, *options)
    line = summary_value(stdout, "Outcome")
    assert line.startswith(outcome + " ")
    assert re.search(f"; stopped: {stop}$", line), line
    assert records(data)[0]["result"] == outcome
    for label in ("Final balance, strategy's bookkeeping", "Final balance, table ledger"):
        assert re.fullmatch(r"\d{1,3}(,\d{3})*\.\d\d", summary_value(stdout, label))
    check_books(stdout)


@live_run
def test_same_seed_same_run(tmp_path):
    first, _ = play(tmp_path / "a", "--seed", 5, "--coverage", 28)
    second, _ = play(tmp_path / "b", "--seed", 5, "--coverage", 28)
    spins = lambda out: [l for l in out.splitlines() if l.startswith("spin ")]
    assert spins(first) == spins(second) and spins(first)
    other, _ = play(tmp_path / "c", "--seed", 6, "--coverage", 28)
    assert spins(other) != spins(first)


@live_run
def test_runs_append_to_the_records(tmp_path):
    play(tmp_path, "--seed", 1, "--goal", 5)
    _, data = play(tmp_path, "--seed", 2, "--goal", 5)
    rows = records(data)
    assert len(rows) == 2 and rows[0]["run"] != rows[1]["run"]
    assert len(list((data / "plots").iterdir())) == 2
    assert len(list((data / "outbox").iterdir())) == 2


class Inbox:
    def __init__(self):
        self.messages = []

    async def handle_DATA(self, server, session, envelope):
        self.messages.append(envelope)
        return "250 OK"


@live_run
def test_report_goes_to_the_smtp_server(tmp_path):
    inbox = Inbox()
    controller = Controller(inbox, hostname="127.0.0.1", port=free_port())
    controller.start()
    try:
        stdout, data = play(tmp_path, "--seed", 4, "--goal", 10, "--to", "me@example.org",
                            "--smtp-security", "none",
                            env={"ZELVANE_SMTP_HOST": "127.0.0.1",
                                 "ZELVANE_SMTP_PORT": str(controller.port)})
    finally:
        controller.stop()
    (envelope,) = inbox.messages
    assert envelope.rcpt_tos == ["me@example.org"]
    message = email.message_from_bytes(envelope.content, policy=policy.default)
    outcome = summary_value(stdout, "Outcome").split()[0]
    assert message["Subject"].endswith(outcome)
    assert "Final balance:" in message.get_content()
    assert summary_value(stdout, "E-mail").startswith("sent to me@example.org via 127.0.0.1")
    assert not (data / "outbox").exists()


@live_run
def test_strategy_output_is_kept_in_the_transcript(tmp_path):
    stdout, _ = play(tmp_path, "--seed", 2, "--goal", 5, "--quiet")
    assert not any(l.startswith("spin ") for l in stdout.splitlines())
    transcript = Path(summary_value(stdout, "Transcript")).read_text()
    assert "The winning numbers are " in transcript
    assert transcript.count("The next level is ") == int(
        summary_value(stdout, "Outcome").split()[2])


@live_run
def test_reconcile_200_runs_across_all_settings(tmp_path):
    done = run_cli("reconcile", "--runs", 200, cwd=tmp_path, timeout=600)
    assert done.returncode == 0, done.stdout + done.stderr
    assert ("every difference is traced to its cause" in done.stdout
            or "no spin of any run differs between the two books" in done.stdout)
    assert "200 runs:" in done.stdout
    causes = [l for l in done.stdout.splitlines() if re.search(r" runs?, [\d,]+ spins?: ", l)]
    # The strategy books hits from level 8 on as if a second and third split
    # were on the table; with coverage 26 or 28 they are not.
    for line in causes:
        assert "payout booked on 1/1" in line and "coverage 30" not in line, line


@live_run
def test_no_graph_no_plot(tmp_path):
    stdout, data = play(tmp_path, "--seed", 2, "--goal", 5, "--no-graph")
    assert summary_value(stdout, "Plot") == "none (graph off)"
    assert not (data / "plots").exists()


@estimates
def test_estimate_and_best_unit(tmp_path):
    done = run_cli("estimate", "--seed", 1, "--goal", 20, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert "Please wait while calculating the probability ..." in done.stdout
    assert "% of 1,000 simulated runs" in done.stdout
    again = run_cli("estimate", "--seed", 1, "--goal", 20, cwd=tmp_path)
    assert again.stdout == done.stdout
    best = run_cli("best-unit", "--seed", 1, "--max-loss", 0.3, "--goal", 20, cwd=tmp_path)
    assert best.returncode == 0, best.stderr
    assert "Best base unit of 0.10, 0.20, 0.50, 1.00, 2.00, 5.00: 0." in best.stdout


@estimates
def test_an_estimate_whose_runs_cannot_start_says_why(tmp_path):
    done = run_cli("estimate", "--base-unit", 10, "--bankroll", 500, "--max-loss", 150,
                   cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert " ".join(done.stdout.split()).endswith(
        "goal of 50.00 reached in 0.0 % of 1,000 simulated runs (base unit 10.00, bankroll "
        "500.00, max loss 150.00) no simulated run can play a spin: the stake at rest 200.00 "
        "(20 × base unit 10.00) is more than the max loss 150.00")


# The sanitizer run's settings: the script runs the plain build.
SANITIZER_SETTINGS = ("LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS",
                      "PYTHONMALLOC", "ZELVANE_BUILD_DIR")


@live_run
def test_paths_given_to_the_script_are_the_callers(tmp_path):
    env = {k: v for k, v in cli_env().items() if k not in SANITIZER_SETTINGS}
    (tmp_path / "pg").mkdir()
    for name in ("index.html", "scripts.js"):
        (tmp_path / "pg" / name).write_bytes((ROOT / "host" / "pages" / name).read_bytes())
    script = ROOT / "scripts" / "zelvane.sh"
    for argv in (["install", "pg"],
                 ["play", "--data-dir", "mydata", "--goal", 5, "--quiet", "--no-graph"]):
        done = subprocess.run([script, *map(str, argv)], cwd=tmp_path, env=env,
                              capture_output=True, text=True, timeout=600)
        assert done.returncode == 0, done.stderr
    assert "Zelvane" in (tmp_path / "pg" / "index.html").read_text()
    assert len(records(tmp_path / "mydata")) == 1


@live_run
def test_realtime_keeps_real_pauses(tmp_path):
    import time
    started = time.monotonic()
    stdout, _ = play(tmp_path, "--realtime", "--betting-seconds", 5, "--spin-seconds", 2,
                     "--goal", 1)
    # The intake waits out one whole round, the first bet another.
    assert time.monotonic() - started >= 2 * 7
    assert summary_value(stdout, "Outcome").startswith("Won after 1 spin ")


@live_run
def test_a_run_whose_books_disagree_leads_with_the_table_and_is_no_success(tmp_path):
    """A short betting window: the table refuses the chips clicked after its
    close, the strategy books them anyway. Every report leads with, or
    carries, the table's figures, and the exit status says so."""
    data = tmp_path / "data"
    done = run_cli("play", "--data-dir", data, "--seed", 4, "--base-unit", 1.99,
                   "--betting-seconds", 5, "--goal", 1000, "--max-loss", 190, cwd=tmp_path)
    assert done.returncode == 3, done.stderr
    stdout = done.stdout
    table = summary_value(stdout, "Final balance, table ledger")
    strategy = summary_value(stdout, "Final balance, strategy's bookkeeping")
    refused = re.search(r"^Chips the table refused: ([\d,]+) ", stdout, re.MULTILINE).group(1)
    lost = Decimal(200) - money(table)
    lead = (f"The table's balance is {table} (lost {lost:,.2f}); the strategy's own books say "
            f"Lost at {strategy} because the table refused {refused} chips")
    assert summary_value(stdout, "Outcome") == lead
    assert summary_value(stdout, "The strategy's books").startswith("Lost after ")
    check_books(stdout)
    (record,) = records(data)
    assert (record["result"], record["final_balance"]) == ("Lost", strategy)
    assert (record["table_balance"], record["refused_chips"]) == (table, refused)
    (run,) = [json.loads(l) for l in (data / "balances.jsonl").open()]
    assert (run["table_balance"], run["refused_chips"]) == (float(table), int(refused))
    report = email.message_from_bytes(Path(summary_value(stdout, "E-mail")).read_bytes(),
                                      policy=policy.default)
    assert report["Subject"] == (f"Zelvane on Simulated European: the table's balance is "
                                 f"{table}; the strategy's books say Lost")
    body = report.get_content()
    assert lead + "." in " ".join(body.split())
    assert f"Table balance:   {table}" in body and f"Chips refused:   {refused}" in body
