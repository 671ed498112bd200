"""What a user sees on a terminal and in a pipe: the progress bar and its
forecast, a closed pipe, and nothing left behind a bar."""
import os
import pty
import re
import signal
import subprocess
import threading
import time
from decimal import Decimal
from pathlib import Path

import pytest

from support.host.cli_runs import cli_command, cli_env, has_entry_point
from zelvane_host.utils.progress import BalanceBar, Progress, clock_time, duration, short_time
from zelvane_host.utils.wording import amount, count

live_run = pytest.mark.skipif(not has_entry_point("Zelvane_Strategy"),
                              reason="the built Zelvane has no Zelvane_Strategy")


class Terminal:
    def __init__(self, tty=True):
        self.text = ""
        self.tty = tty

    def isatty(self):
        return self.tty

    def write(self, text):
        self.text += text

    def flush(self):
        pass


class Clock:
    def __init__(self):
        self.now = 100.0

    def __call__(self):
        return self.now


def run_job(total, seconds_each, tty=True, announce_over=60):
    """A job of `total` steps of `seconds_each`, on a fake clock."""
    clock, terminal = Clock(), Terminal(tty)
    with Progress("simulations", total, stream=terminal, announce_over=announce_over,
                  clock=clock) as bar:
        for _ in range(total):
            clock.now += seconds_each
            bar.advance()
            if bar.done == 2:
                at_two = terminal.text
    return terminal.text, at_two


@pytest.mark.parametrize("tty", [True, False])
def test_a_long_job_says_how_long_it_will_take(tty):
    text, at_two = run_job(1000, 2.2, tty)
    notice = ("This will likely take about 37 minutes (1,000 simulations at 2.2 s each, "
              "timed on the first 1)\n")
    assert notice in at_two  # told after the first step, long before the end
    assert text.count("This will likely take") == 1
    if tty:
        assert "ETA 36:36" in at_two  # 998 steps to go at 2.2 s
    else:
        assert text == notice  # no bar in a pipe or a file


@pytest.mark.parametrize("seconds, shown", [(2.2, "2.2 s"), (1.0, "1 s"), (0.0314, "31.4 ms"),
                                            (6.71e-07, "671 ns"), (4.5e-6, "4.5 µs"),
                                            (0.0, "0 ns")])
def test_a_steps_time_is_told_in_a_unit_that_reads(seconds, shown):
    assert short_time(seconds) == shown


def test_a_long_job_of_short_steps_tells_their_time_in_its_unit():
    clock, terminal = Clock(), Terminal(tty=False)
    with Progress("runs", 10**9, stream=terminal, announce_over=60, clock=clock) as bar:
        for _ in range(2):  # a million steps of 671 ns at a time
            clock.now += 0.671
            bar.advance(10**6)
    assert terminal.text == ("This will likely take about 11 minutes (1,000,000,000 runs at "
                             "671 ns each, timed on the first 2,000,000)\n")


@pytest.mark.parametrize("total, each", [(1000, 0.0005), (30, 1.9)])
def test_a_short_job_says_nothing_about_its_length(total, each):
    text, _ = run_job(total, each)
    assert "will likely take" not in text
    assert text.rstrip("\n").split("\r")[-1].startswith(f"simulations [{'#' * 30}] {total:,}")


@pytest.mark.parametrize("balance, at", [(100, 0), (175, 15), (249.99, 29), (250, 29), (90, 0)])
def test_a_quiet_runs_bar_shows_the_balance_between_floor_and_target(balance, at):
    terminal, clock = Terminal(), Clock()
    bar = BalanceBar(100, 250, stream=terminal, clock=clock)
    bar.advance(1, 200)
    clock.now += 1
    bar.advance(1, balance)
    last = terminal.text.split("\r")[-1]
    drawn = "[" + "-" * at + "#" + "-" * (29 - at) + "]"
    assert last == (f"spins 2  loss floor 100.00 {drawn} target balance 250.00  "
                    f"balance {amount(balance)}\x1b[K")


def test_a_quiet_runs_bar_is_drawn_only_on_a_terminal():
    terminal = Terminal(tty=False)
    with_bar = BalanceBar(100, 250, stream=terminal)
    with_bar.advance(1, 200)
    with_bar.close()
    assert terminal.text == ""


@pytest.mark.parametrize("seconds, said, shown", [
    (42, "42 seconds", "0:42"), (2200, "37 minutes", "36:40"),
    (3725, "62 minutes", "1:02:05"), (9000, "2 hours 30 minutes", "2:30:00"),
])
def test_durations(seconds, said, shown):
    assert (duration(seconds), clock_time(seconds)) == (said, shown)


# A run that cannot end before its reader acts: these settings play for
# well over a thousand spins (seed 7: 1,794, about 230 kB of output) and its
# pipe holds one page, so it blocks on the pipe until the reader reads on,
# closes it or interrupts the run.
LONG_RUN = ("--bankroll", 100_000, "--goal", 100_000, "--max-loss", 100_000, "--yes")
PAGE = os.sysconf("SC_PAGE_SIZE")  # the least a pipe holds
ABANDONED = re.compile(r"zelvane play: the run (\S+) was abandoned after (\d+) spins? "
                       r"\((.*)\); its partial files: the transcript (\S+)$")


def abandoned(err, data):
    """The one line an abandoned run leaves on standard error; the transcript it names."""
    (line,) = err.decode().splitlines()
    match = ABANDONED.match(line)
    assert match, line
    run, spins, why, transcript = match.groups()
    assert Path(transcript) == data / "transcripts" / f"{run}.txt"
    assert Path(transcript).read_text().count("The next level is ") == int(spins)
    assert not (data / "records.csv").exists()
    return why


@live_run
def test_closed_pipe_ends_with_where_the_run_was_left(tmp_path):
    """`play | head -3`: no error message, the status of a tool ended by its
    pipe, and one line saying how far the run came and what it left."""
    data = tmp_path / "data"
    with subprocess.Popen(cli_command("play", "--data-dir", data, *LONG_RUN),
                          cwd=tmp_path, env=cli_env(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, pipesize=PAGE) as player:
        first = player.stdout.readline()
        # Closed once the run has begun: closed before it, nothing is half
        # done and nothing is said.
        next(line for line in player.stdout if line.startswith(b"spin "))
        player.stdout.close()
        err = player.stderr.read()
        status = player.wait(timeout=240)
    assert first.startswith(b"Playing Simulated European (EUR), seed 7:")
    assert abandoned(err, data) == "its output pipe closed"
    assert status == 141


def ctrl_c_as_at_a_terminal():
    # A script's background job (as CI runs a suite) starts with SIGINT
    # ignored, which its children inherit; at a terminal it ends the command.
    signal.signal(signal.SIGINT, signal.SIG_DFL)


@live_run
def test_an_interrupted_run_says_where_it_was_left(tmp_path):
    data = tmp_path / "data"
    with subprocess.Popen(cli_command("play", "--data-dir", data, *LONG_RUN),
                          cwd=tmp_path, env=cli_env(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, pipesize=PAGE,
                          preexec_fn=ctrl_c_as_at_a_terminal) as player:  # noqa: PLW1509
        assert player.stdout.readline().startswith(b"Playing ")
        assert player.stdout.readline().startswith(b"Expected length: ")
        assert player.stdout.readline().startswith(b"spin    1 ")
        player.send_signal(signal.SIGINT)
        _, err = player.communicate(timeout=60)
    assert player.returncode == 130
    first, rest = err.split(b"\n", 1)
    assert first == b"zelvane: interrupted"
    assert abandoned(rest, data) == "interrupted"


def test_an_interrupted_odds_command_says_how_far_its_sampling_came(tmp_path):
    """Settings whose sampled runs take hours: Ctrl-C ends the command, its
    sampling threads with it."""
    with subprocess.Popen(cli_command("odds", "--base-unit", 0.01, "--bankroll", 10**9,
                                      "--goal", 10**9, "--max-loss", 10**9,
                                      "--straight-max", 10**9),
                          cwd=tmp_path, env=cli_env(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE,
                          preexec_fn=ctrl_c_as_at_a_terminal) as job:  # noqa: PLW1509
        # Told once the first runs were timed: the sampling is under way.
        for line in job.stderr:
            if line.startswith(b"This will likely take about"):
                break
        job.send_signal(signal.SIGINT)
        _, err = job.communicate(timeout=60)
    assert job.returncode == 130
    lines = err.decode().splitlines()
    assert lines[0] == "zelvane: interrupted"
    assert re.fullmatch(r"zelvane odds: sampling stopped after [\d,]+ of 1,000,000 runs", lines[1])


def on_a_terminal(*argv, cwd):
    """Runs the command with its standard error on a terminal; returns what
    the terminal received."""
    leader, follower = pty.openpty()
    chunks = []

    def read_terminal():
        while True:
            try:
                chunk = os.read(leader, 4096)
            except OSError:  # the terminal closed with the job
                break
            if not chunk:
                break
            chunks.append(chunk)

    with subprocess.Popen(cli_command(*argv), cwd=cwd, env=cli_env(), stdout=subprocess.PIPE,
                          stderr=follower) as job:
        os.close(follower)
        # Both read at once: a job whose bar fills the terminal's buffer
        # waits there, and would never close its standard output.
        terminal = threading.Thread(target=read_terminal)
        terminal.start()
        out = job.stdout.read()
        status = job.wait(timeout=240)
        terminal.join()
        received = b"".join(chunks)
        assert status == 0, received
    os.close(leader)
    return out.decode(), received.decode()


@live_run
def test_reconcile_leaves_only_its_own_bar_on_a_terminal(tmp_path):
    out, terminal = on_a_terminal("reconcile", "--runs", 3, cwd=tmp_path)
    assert "3 runs:" in out
    lines = [line.split("\r")[-1] for line in terminal.replace("\r\n", "\n").split("\n") if line]
    assert lines and all(line.startswith("runs [") for line in lines), terminal


@live_run
def test_a_quiet_run_draws_its_bar_on_a_terminal(tmp_path):
    out, terminal = on_a_terminal("play", "--quiet", "--no-graph", "--data-dir", tmp_path / "d",
                                  "--seed", 2, "--goal", 5, cwd=tmp_path)
    assert "Outcome: Won after " in out and "spin    1" not in out
    lines = [line.split("\r")[-1] for line in terminal.replace("\r\n", "\n").split("\n") if line]
    assert len(lines) == 1 and re.match(
        r"spins [\d,]+  loss floor 100\.00 \[-*#-*\] target balance 205\.00  balance ",
        lines[0]), terminal


@pytest.mark.parametrize("value, text", [
    (255.0, "255.00"), (255, "255.00"), (1e9, "1,000,000,000.00"), (-35000, "-35,000.00"),
    (0.1 + 0.2, "0.30"), (Decimal("1234.5"), "1,234.50"),
])
def test_one_money_style(value, text):
    assert amount(value) == text


@pytest.mark.parametrize("n, noun, plural, text", [
    (1, "spin", None, "1 spin"), (0, "spin", None, "0 spins"), (1000, "run", None, "1,000 runs"),
    (1, "entry", "entries", "1 entry"), (2, "entry", "entries", "2 entries"),
])
def test_counts_in_the_right_number(n, noun, plural, text):
    assert count(n, noun, plural) == text


def test_estimate_shows_the_live_figures_before_the_host_estimate_and_keeps_them_when_stopped(
        tmp_path):
    """The host's estimate of a large bankroll takes minutes: the live
    strategy's figures come first, and Ctrl-C in the wait keeps them."""
    with subprocess.Popen(cli_command("estimate", "--bankroll", 10**6, "--goal", 10**6,
                                      "--max-loss", 10**6, "--base-unit", 0.01,
                                      "--live-runs", 1000),
                          cwd=tmp_path, env=cli_env(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True,
                          preexec_fn=ctrl_c_as_at_a_terminal) as job:  # noqa: PLW1509
        shown = []
        while not shown or not shown[-1].startswith("Method: "):
            line = job.stdout.readline()
            assert line, shown
            shown.append(line)
        time.sleep(0.5)  # into the host's estimate, past the modules' loading
        job.send_signal(signal.SIGINT)
        out, err = job.communicate(timeout=60)
    assert shown[0].startswith("Playing the strategy: ")
    assert job.returncode == 130
    assert "Host's estimate" not in out
    assert err.splitlines() == [
        "zelvane: interrupted",
        "zelvane estimate: the host's estimate was not finished; the live strategy's figures "
        "shown are complete"]
