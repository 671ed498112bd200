import os
import subprocess
import sys
from pathlib import Path

import pytest

from zelvane_host.cli import build_parser, main

HOST = Path(__file__).resolve().parents[2] / "host"
BUILD = Path(os.environ.get("ZELVANE_BUILD_DIR", HOST.parent / "build"))


@pytest.mark.parametrize("argv, message", [
    (["play", "--bankroll", "-5"], "--bankroll: '-5' must be above 0"),
    (["play", "--bankroll", "ten"], "--bankroll: 'ten' is not an amount"),
    (["play", "--base-unit", "0.001"], "--base-unit: '0.001' has more than two decimals"),
    (["play", "--goal", "nan"], "--goal: 'nan' is not an amount"),
    (["play", "--bankroll", "inf"], "--bankroll: 'inf' must be a finite amount"),
    (["estimate", "--goal=-Infinity"], "--goal: '-Infinity' must be a finite amount"),
    (["play", "--bankroll", "1e30"], "--bankroll: '1e30' is more than the largest amount"),
    (["play", "--starting-corners", "4"], "--starting-corners: 4 must be from 1 to 3"),
    (["play", "--coverage", "27"], "--coverage: invalid choice: 27"),
    (["play", "--seed", "-1"], "--seed: -1 must be at least 0"),
    (["play", "--casino", "Stake_us"], "does not play at Stake_us"),
    (["play", "--to", "someone"], "--to: 'someone' is not a plain e-mail address"),
    (["play", "--to", "a@b.c\nBcc: x@y.z"], "is not a plain e-mail address"),
    (["play", "--smtp-port", "70000"], "--smtp-port: 70000 must be from 1 to 65535"),
    (["play", "--smtp-user", "me"], "--smtp-user needs --smtp-host"),
    (["play", "--betting-seconds", "4"], "--betting-seconds: '4' must be from 5 to 3600"),
    (["play", "--spin-seconds", "x"], "--spin-seconds: 'x' is not a number of seconds"),
    (["best-unit", "--goal", "0"], "--goal: '0' must be above 0"),
    (["advise", "--by", "luck"], "--by: invalid choice: 'luck'"),
    (["odds", "--live-runs", "0"], "--live-runs: 0 must be from 1 to 1,000,000,000"),
    (["reconcile", "--runs", "200000"], "--runs: 200,000 must be from 1 to 100,000"),
    (["install"], "the following arguments are required: DIR"),
    (["install", "/nonexistent/pages"], "/nonexistent/pages is not a folder"),
    (["fly"], "invalid choice: 'fly'"),
])
def test_bad_settings_exit_2_with_a_message(argv, message, capsys):
    with pytest.raises(SystemExit) as exit_:
        main(argv)
    err = capsys.readouterr().err
    assert exit_.value.code == 2
    assert message in err and "Traceback" not in err


SHARED = [
    (["--max-loss", "300"], ["play", "estimate", "best-unit", "advise"],
     "--max-loss 300.00 is more than the default bankroll 200.00"),
    (["--bankroll", "1"], ["play", "estimate", "best-unit", "advise"],
     "the default max loss 100.00 is more than --bankroll 1.00"),
    (["--base-unit", "300"], ["play", "estimate"],
     "--base-unit 300.00 is more than the default bankroll 200.00"),
    (["--base-unit", "2500", "--bankroll", "2000", "--max-loss", "2000"], ["play", "estimate"],
     "--base-unit 2,500.00 is more than --bankroll 2,000.00"),
]


@pytest.mark.parametrize("options, command, message", [
    (options, command, message) for options, commands, message in SHARED for command in commands])
def test_combinations_are_checked_alike_in_each_command(options, command, message, capsys):
    """Every command that takes the settings refuses them with the same
    message, in its own usage, blaming only what the user typed."""
    with pytest.raises(SystemExit) as exit_:
        main([command, *options])
    err = capsys.readouterr().err
    assert exit_.value.code == 2
    assert err.splitlines() == [f"usage: zelvane {command} [options]",
                                f"zelvane {command}: error: {message}",
                                f"see zelvane {command} --help"]


@pytest.mark.parametrize("options, message", [
    (["--base-unit", "150"],
     "the run cannot start: the first stake 150.00 would take the balance 200.00 below the "
     "loss floor 100.00 (1 starting corner (the default) × --base-unit 150.00; the default "
     "bankroll 200.00 less the default max loss 100.00)"),
    (["--starting-corners", "3", "--base-unit", "40", "--max-loss", "110"],
     "the run cannot start: the first stake 120.00 would take the balance 200.00 below the "
     "loss floor 90.00"),
    (["--straight-max", "1", "--base-unit", "30", "--max-loss", "200"],
     "the run cannot start: the per-corner share 5.00 of the first stake 30.00 is above the "
     "table's corner maximum 4.00 (1 starting corner (the default) × --base-unit 30.00; "
     "four times --straight-max 1.00)"),
    # The strategy's own limit passes (a sixth of the stake), the chips do not.
    (["--straight-max", "0.25", "--base-unit", "2"],
     "the run cannot start: its first spin would lay 2.00 on each starting corner (1 × 2.00), "
     "and the table refuses the 2.00 chip that takes a corner to 2.00, over the table's "
     "corner maximum 1.00 (four times --straight-max 0.25)"),
    (["--bankroll", "1000", "--max-loss", "1000", "--base-unit", "450"],
     "the run cannot start: its first spin would lay 450.00 on each starting corner "
     "(4 × 100.00 + 2 × 25.00), and the table refuses the 25.00 chip that takes a corner to "
     "425.00, over the table's corner maximum 400.00 (four times the default straight-up "
     "maximum 100.00)"),
    (["--starting-corners", "3", "--base-unit", "150", "--bankroll", "1000", "--max-loss",
      "1000", "--straight-max", "30"],
     "the run cannot start: its first spin would lay 150.00 on each starting corner "
     "(1 × 100.00 + 2 × 25.00), and the table refuses the 25.00 chip that takes a corner to "
     "125.00, over the table's corner maximum 120.00"),
])
def test_a_run_that_cannot_start_says_why_and_writes_nothing(options, message, tmp_path,
                                                            capsys):
    data = tmp_path / "data"
    with pytest.raises(SystemExit) as exit_:
        main(["play", "--data-dir", str(data), *options])
    assert exit_.value.code == 2
    assert capsys.readouterr().err.splitlines()[1].startswith(f"zelvane play: error: {message}")
    assert not data.exists()


@pytest.mark.parametrize("options", [
    ["--base-unit", "100"],
    # Four 100.00 chips fill a corner of 400.00 to its maximum, not over it.
    ["--bankroll", "1000", "--max-loss", "1000", "--base-unit", "400"],
    ["--starting-corners", "3", "--base-unit", "0.01", "--bankroll", "0.03",
     "--max-loss", "0.03"],
])
def test_a_stake_that_just_fits_is_no_problem(tmp_path, options, monkeypatch):
    from zelvane_host.cli import checks
    # The run's forecast loads the odds model, which puts the stand-in's
    # folders first on the path; the suite's fakes keep their place after.
    monkeypatch.setattr(sys, "path", list(sys.path))
    args = build_parser().parse_args(["play", *options, "--data-dir", str(tmp_path)])
    assert checks.problems(args) == []


@pytest.mark.parametrize("corners, unit, bankroll, corner_max, refused", [
    (1, 2, 200, 1, ("2.00", "2.00", "1.00", "over the table maximum")),
    # The third corner's last chip finds the balance spent.
    (3, 5, 14, 400, ("5.00", "5.00", "4.00", "not enough balance")),
    (2, 0.001, 200, 400, ("0.00", "0.00", "0.01", "under the smallest chip")),
    (3, 30, 90, 400, None),
])
def test_the_first_spins_chips_are_laid_by_the_tables_rules(corners, unit, bankroll,
                                                           corner_max, refused):
    from decimal import Decimal
    from zelvane_host.analysis.first_spin import refused_chip
    found = refused_chip(corners, unit, bankroll, corner_max)
    if refused is None:
        assert found is None
    else:
        *money, reason = refused
        assert (found.chip, found.holding, found.limit, found.reason) == (
            *map(Decimal, money), reason)


@pytest.mark.parametrize("argv", [["play", "--sed", "3"], ["odds", "--live-runs", "9", "-x"],
                                  ["install", "pages", "extra"]])
def test_an_unknown_option_is_told_in_its_commands_usage(argv, capsys):
    with pytest.raises(SystemExit) as exit_:
        main(argv)
    command, unknown = argv[0], [a for a in argv[1:] if a in ("--sed", "3", "-x", "extra")]
    assert exit_.value.code == 2
    assert capsys.readouterr().err.splitlines() == [
        f"usage: zelvane {command} [options]" + (" DIR" if command == "install" else ""),
        f"zelvane {command}: error: unrecognized arguments: {' '.join(unknown)}",
        f"see zelvane {command} --help"]


def help_of(argv, capsys, monkeypatch):
    monkeypatch.setenv("COLUMNS", "80")
    with pytest.raises(SystemExit) as exit_:
        main([*argv, "--help"])
    assert exit_.value.code == 0
    return capsys.readouterr().out


@pytest.mark.parametrize("argv, books_status", [([], True), (["play"], True),
                                                (["advise"], False), (["install"], False)])
def test_the_help_fits_its_width_and_lists_the_statuses_it_can_end_with(argv, books_status,
                                                                        capsys, monkeypatch):
    text = help_of(argv, capsys, monkeypatch)
    assert max(map(len, text.splitlines())) <= 79
    statuses = text[text.index("exit status:"):]
    assert ("    3  play: the run ended" in statuses) == books_status
    assert "  130  interrupted" in statuses


def test_a_description_is_wrapped_whole(capsys, monkeypatch):
    text = help_of(["advise"], capsys, monkeypatch)
    paragraph = text.split("\n\n")[1]
    assert len(paragraph.splitlines()) > 1
    assert " ".join(paragraph.split()).startswith("For the money settings and the table maximum, "
                                                  "every choice the player has (starting corners "
                                                  "1 to 3, coverage 26, 28 or 30,")


def test_version_is_the_packages(capsys):
    import tomllib
    version = tomllib.loads((HOST / "pyproject.toml").read_text())["project"]["version"]
    with pytest.raises(SystemExit) as exit_:
        main(["--version"])
    assert exit_.value.code == 0
    assert capsys.readouterr().out == f"zelvane {version}\n"


def test_install_needs_both_page_files(tmp_path, capsys):
    (tmp_path / "index.html").write_text("<html></html>\n")
    with pytest.raises(SystemExit) as exit_:
        main(["install", str(tmp_path)])
    assert exit_.value.code == 2
    assert f"{tmp_path} has no scripts.js" in capsys.readouterr().err


@pytest.mark.parametrize("command", ["play", "estimate", "best-unit", "odds", "advise",
                                     "install"])
def test_every_command_has_help(command, capsys):
    with pytest.raises(SystemExit) as exit_:
        main([command, "--help"])
    assert exit_.value.code == 0
    assert f"usage: zelvane {command}" in capsys.readouterr().out


def test_the_help_needs_no_built_module(tmp_path):
    """The top-level help lists every command without loading one; a
    command's own help, which names the rules, says what is missing."""
    env = dict(os.environ, ZELVANE_BUILD_DIR=str(tmp_path), PYTHONPATH=str(HOST))
    env.pop("ZELVANE_DEBUG", None)

    def zelvane(*argv):
        return subprocess.run([sys.executable, "-m", "zelvane_host", *argv], env=env,
                              cwd=tmp_path, capture_output=True, text=True, timeout=60)

    top = zelvane("--help")
    assert (top.returncode, top.stderr) == (0, "")
    assert all(f"    {name} " in top.stdout for name in ("play", "odds", "advise", "install"))
    own = zelvane("odds", "--help")
    assert own.returncode == 1 and own.stdout == ""
    assert own.stderr.startswith(f"zelvane: cannot load zelvane_odds from {tmp_path}")


# (arguments, build folder, the message's start, the error under it) of
# failures that are not the user's settings; {tmp} is the test's folder.
FAILURES = {
    # The options read the strategy's rules first, from the host tools' module.
    "missing build": (["estimate"], "{tmp}", "zelvane: cannot load zelvane_odds from {tmp}",
                      "ModuleNotFoundError"),
    "a file where a folder goes": (["play", "--data-dir", "{tmp}/data", "--no-graph"],
                                   str(BUILD), "zelvane play: File exists: ",
                                   "FileExistsError"),
}


@pytest.mark.parametrize("case", FAILURES)
@pytest.mark.parametrize("debug", [False, True])
def test_failure_is_one_line_or_with_debug_its_traceback(case, debug, tmp_path):
    argv, build, message, cause = (part.format(tmp=tmp_path) if isinstance(part, str)
                                   else [a.format(tmp=tmp_path) for a in part]
                                   for part in FAILURES[case])
    (tmp_path / "file").write_text("")
    (tmp_path / "data").mkdir()
    (tmp_path / "data" / "transcripts").write_text("")
    env = dict(os.environ, ZELVANE_BUILD_DIR=build, PYTHONPATH=str(HOST))
    env.pop("ZELVANE_DEBUG", None)
    env.update({"ZELVANE_DEBUG": "1"} if debug else {})
    done = subprocess.run([sys.executable, "-m", "zelvane_host", *argv], env=env, cwd=tmp_path,
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 1
    if debug:
        assert done.stderr.startswith("Traceback (most recent call last):"), done.stderr
        assert cause in done.stderr and message.split(": ", 1)[1] in done.stderr, done.stderr
    else:
        assert len(done.stderr.splitlines()) == 1, done.stderr
        assert done.stderr.startswith(message), done.stderr
