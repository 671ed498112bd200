"""Every command's folders and output files checked before anything runs,
and a failing output told in one line with what the run kept."""
import os
import subprocess

import pytest

from support.host.cli_runs import cli_command, cli_env, has_entry_point
from support.privileges import override_dropped
from zelvane_host.cli import main
from zelvane_host.cli.places import file_problem, folder_problem


@pytest.fixture
def places(tmp_path):
    (tmp_path / "afile").write_text("not a folder\n")
    (tmp_path / "adir").mkdir()
    return tmp_path


@pytest.mark.parametrize("argv, message", [
    (["play", "--data-dir", "afile"], "--data-dir afile is not a folder"),
    (["play", "--data-dir", "afile/sub/more"], "--data-dir afile/sub/more cannot be made: "
                                               "{places}/afile is a file, not a folder"),
    (["reconcile", "--runs", "1", "--data-dir", "afile"], "--data-dir afile is not a folder"),
    (["reconcile", "--runs", "1", "--data-dir", "afile/sub"], "--data-dir afile/sub cannot be "
                                                              "made"),
    (["best-unit", "--plot", "missing/dir/x.png"], "--plot missing/dir/x.png: the folder "
                                                   "missing/dir does not exist"),
    (["advise", "--plot", "afile/x.png"], "--plot afile/x.png: afile is a file, not a folder"),
    (["advise", "--plot", "adir"], "--plot adir is a folder, not a file"),
])
def test_refused_in_one_line_before_anything_is_made(places, argv, message, capsys,
                                                     monkeypatch):
    monkeypatch.chdir(places)
    before = sorted(p.name for p in places.rglob("*"))
    with pytest.raises(SystemExit) as exit_:
        main(argv)
    assert exit_.value.code == 2
    err = capsys.readouterr().err.splitlines()
    assert err[1].startswith(f"zelvane {argv[0]}: error: {message.format(places=places)}")
    assert len(err) == 3  # usage, the one line, where help is
    assert sorted(p.name for p in places.rglob("*")) == before


@pytest.mark.skipif(not os.path.isdir("/proc/self"), reason="needs Linux's /proc")
def test_a_folder_the_system_will_not_make():
    # Even the superuser cannot make a folder in /proc.
    assert folder_problem("--data-dir", "/proc/zelvane-nope") == (
        "--data-dir /proc/zelvane-nope cannot be made in /proc: no such file or directory")


def test_folders_without_write_permission(places):
    locked = places / "locked"
    locked.mkdir(mode=0o555)
    with override_dropped():
        assert folder_problem("--data-dir", str(locked)) == (
            f"--data-dir {locked} is a folder this user cannot write in")
        assert folder_problem("--data-dir", str(locked / "new")).startswith(
            f"--data-dir {locked / 'new'} cannot be made in {locked}: permission denied")
        assert file_problem("--plot", str(locked / "x.png")) == (
            f"--plot {locked / 'x.png'}: the folder {locked} takes no new file")
    assert folder_problem("--data-dir", str(places / "new" / "deeper")) is None
    assert not (places / "new").exists()


@pytest.mark.skipif(not os.path.exists("/dev/full"), reason="needs /dev/full")
@pytest.mark.skipif(not has_entry_point("Zelvane_Strategy"),
                    reason="the built Zelvane has no Zelvane_Strategy")
def test_full_output_is_one_line_and_says_what_was_kept(tmp_path):
    with open("/dev/full", "w") as full:
        done = subprocess.run(cli_command("play", "--data-dir", tmp_path / "data", "--no-graph"),
                              cwd=tmp_path, env=cli_env(), stdout=full, stderr=subprocess.PIPE,
                              text=True, timeout=240)
    assert done.returncode == 1
    first, kept = done.stderr.splitlines()
    assert first == "zelvane play: could not write its output: no space left on device"
    assert kept.startswith("zelvane play: the run ") and "abandoned after 0 spins" in kept
    transcript = kept.split("the transcript ")[1]
    assert os.path.isfile(transcript)
