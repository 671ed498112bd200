"""A folder or file whose name the file system's encoding cannot decode (a
Latin-1 name on a UTF-8 system): the command does its work and tells the
name with the odd byte as an escape, never failing on it."""
import os
import shutil
import sys

import pytest

from support.host.cli_runs import run_cli, summary_value

pytestmark = pytest.mark.skipif(sys.platform == "win32", reason="Windows names are Unicode")

PAGES = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir, "host", "pages")


def latin1(name):
    """`name` in Latin-1 bytes, as the interpreter holds such a name."""
    return os.fsdecode(name.encode("latin-1"))


def test_play_in_a_folder_of_an_undecodable_name(tmp_path):
    done = run_cli("play", "--data-dir", latin1("café-data"), "--seed", 1, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    folder = tmp_path / latin1("café-data")
    for label, name in (("Run record", "records.csv"), ("Balances", "balances.jsonl")):
        assert summary_value(done.stdout, label).startswith(f"{tmp_path}/caf\\xe9-data/{name}")
    plot = summary_value(done.stdout, "Plot")
    assert plot.startswith(f"{tmp_path}/caf\\xe9-data/plots/")
    (transcript,) = (folder / "transcripts").iterdir()
    assert f"Balance graph written to {plot}\n" in transcript.read_text()
    assert len(list((folder / "plots").iterdir())) == 1


def test_install_into_a_folder_of_an_undecodable_name(tmp_path):
    folder = os.path.join(tmp_path, latin1("pagés"))
    shutil.copytree(PAGES, folder)
    done = run_cli("install", folder, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith(f"Installed into {tmp_path}/pag\\xe9s: added ")


def test_a_plot_of_an_undecodable_name(tmp_path):
    done = run_cli("advise", "--max-loss", 12, "--plot", latin1("plöt.png"), cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert summary_value(done.stdout, "Plot") == "pl\\xf6t.png"
    assert os.listdir(tmp_path) == [latin1("plöt.png")]
