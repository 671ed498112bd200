"""Runs the command line in its own process, as a user would: the strategy
module there binds the stand-in as its host, whatever this process holds."""
import csv
import os
import re
import subprocess
import sys
from pathlib import Path

from support.paths import ROOT
from support.privileges import without_override

HOST = ROOT / "host"
BUILD = Path(os.environ.get("ZELVANE_BUILD_DIR", ROOT / "build"))


def cli_env(env=None):
    pythonpath = os.pathsep.join(p for p in (str(HOST), os.environ.get("PYTHONPATH")) if p)
    environment = dict(os.environ, PYTHONPATH=pythonpath, ZELVANE_BUILD_DIR=str(BUILD),
                       MPLBACKEND="Agg")
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "ZELVANE_SMTP_HOST", "ZELVANE_SMTP_USER",
                 "ZELVANE_SMTP_PORT", "ZELVANE_SMTP_PASSWORD", "ZELVANE_DATA_DIR"):
        environment.pop(name, None)
    environment.update(env or {})
    return environment


def cli_command(*argv):
    return [sys.executable, "-m", "zelvane_host", *map(str, argv)]


def run_cli(*argv, cwd, env=None, timeout=240, unprivileged=False):
    """The command line in its own process; `unprivileged`: with file
    permissions holding for it even when the suite runs as root."""
    command = cli_command(*argv)
    if unprivileged:
        command = without_override(command)
    return subprocess.run(command, cwd=cwd, env=cli_env(env), capture_output=True, text=True,
                          timeout=timeout)


def summary_value(stdout, label):
    match = re.search(rf"^{re.escape(label)}:?\s+(.*)$", stdout, re.MULTILINE)
    assert match, f"no {label!r} line in:\n{stdout[-3000:]}"
    return match.group(1).strip()


def records(data_dir):
    with open(Path(data_dir) / "records.csv", newline="") as f:
        return list(csv.DictReader(f))


def has_entry_point(name):
    probe = subprocess.run(
        [sys.executable, "-c", f"import Zelvane; print(hasattr(Zelvane, {name!r}))"],
        env=dict(os.environ, PYTHONPATH=os.pathsep.join(
            p for p in (str(BUILD), str(HOST), os.environ.get("PYTHONPATH")) if p)),
        capture_output=True, text=True)
    return probe.stdout.strip() == "True"
