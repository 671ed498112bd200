import os
import subprocess
import sys
from pathlib import Path

import pytest

from zelvane_host.cli import main

HOST = Path(__file__).resolve().parents[2] / "host"


@pytest.mark.parametrize("argv, message", [
    (["play", "--bankroll", "-5"], "--bankroll: '-5' must be above 0"),
    (["play", "--bankroll", "ten"], "--bankroll: 'ten' is not an amount"),
    (["play", "--base-unit", "0.001"], "--base-unit: '0.001' has more than two decimals"),
    (["play", "--goal", "nan"], "--goal: 'nan' must be above 0"),
    (["play", "--starting-corners", "4"], "--starting-corners: 4 must be from 1 to 3"),
    (["play", "--coverage", "27"], "--coverage: invalid choice: 27"),
    (["play", "--seed", "-1"], "--seed: -1 must be at least 0"),
    (["play", "--max-loss", "300"], "--max-loss 300 is more than the bankroll 200"),
    (["play", "--casino", "Stake_us"], "does not play at Stake_us"),
    (["play", "--to", "someone"], "--to: 'someone' is not a plain e-mail address"),
    (["play", "--to", "a@b.c\nBcc: x@y.z"], "is not a plain e-mail address"),
    (["play", "--smtp-port", "70000"], "--smtp-port: 70000 must be from 1 to 65535"),
    (["play", "--smtp-user", "me"], "--smtp-user needs --smtp-host"),
    (["play", "--betting-seconds", "4"], "--betting-seconds: '4' must be from 5 to 3600"),
    (["play", "--spin-seconds", "x"], "--spin-seconds: 'x' is not a number of seconds"),
    (["estimate", "--max-loss", "500"], "--max-loss 500 is more than the bankroll"),
    (["best-unit", "--goal", "0"], "--goal: '0' must be above 0"),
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


def test_install_needs_both_page_files(tmp_path, capsys):
    (tmp_path / "index.html").write_text("<html></html>\n")
    with pytest.raises(SystemExit) as exit_:
        main(["install", str(tmp_path)])
    assert exit_.value.code == 2
    assert f"{tmp_path} has no scripts.js" in capsys.readouterr().err


@pytest.mark.parametrize("command", ["play", "estimate", "best-unit", "install"])
def test_every_command_has_help(command, capsys):
    with pytest.raises(SystemExit) as exit_:
        main([command, "--help"])
    assert exit_.value.code == 0
    assert f"usage: zelvane {command}" in capsys.readouterr().out


def test_missing_build_is_a_clear_message(tmp_path):
    env = dict(os.environ, ZELVANE_BUILD_DIR=str(tmp_path), PYTHONPATH=str(HOST))
    done = subprocess.run([sys.executable, "-m", "zelvane_host", "estimate"], env=env,
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 1
    assert "cannot load Zelvane from" in done.stderr and "Traceback" not in done.stderr
