"""`install DIR` as one transaction: every block in place, or both page
files exactly as they were and an exit status that says so."""
import re
import stat
import subprocess
import sys
from pathlib import Path

import pytest

from support.host.cli_runs import cli_env, run_cli
from support.privileges import without_override
from zelvane_host.commands.install import Saved

PAGES = Path(__file__).resolve().parents[2] / "host" / "pages"
FILES = ("index.html", "scripts.js")
ALL_BLOCKS = "the menu entry, the settings, the toggle call and the toggle function"


@pytest.fixture
def pages(tmp_path):
    folder = tmp_path / "pages"
    folder.mkdir()
    for name in FILES:
        (folder / name).write_bytes((PAGES / name).read_bytes())
    yield folder
    folder.chmod(0o755)  # so that the folder can be cleared away


def state(folder):
    """Every file in the folder with its content and permission bits."""
    return {p.name: (p.read_bytes(), stat.S_IMODE(p.stat().st_mode)) for p in folder.iterdir()}


def install(folder, cwd=None):
    return run_cli("install", folder, cwd=cwd or folder.parent, unprivileged=True)


def test_fresh_page_then_a_repeat_run(pages):
    done = install(pages)
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout == f"Installed into {pages}: added {ALL_BLOCKS}; the page offers Zelvane\n"
    assert '<option value="Zelvane">Zelvane</option>' in (pages / "index.html").read_text()
    installed = state(pages)
    again = install(pages)
    assert (again.returncode, again.stderr) == (0, "")
    assert again.stdout == f"Zelvane is already installed in {pages}: nothing changed\n"
    assert state(pages) == installed


def test_only_the_missing_block_is_added(pages):
    install(pages)
    js = pages / "scripts.js"
    js.write_text(js.read_text().replace("\ntoggleZelvaneOptions();", "", 1))
    done = install(pages)
    assert done.returncode == 0, done.stderr
    assert "added the toggle call;" in done.stdout


def read_only(path):
    path.chmod(0o444 if path.is_file() else 0o555)


def cut_menu_anchor(folder):
    html = folder / "index.html"
    html.write_text(html.read_text().replace("Amberline</option> \n", "Amberline</option>\n"))


def cut_function_tail(folder):
    # The anchor of the toggle function near the end, with only one closing line after it.
    js = folder / "scripts.js"
    head, rest = js.read_text().split('trailNumberInput.value = "";\n', 1)
    js.write_text(rest + head + 'trailNumberInput.value = "";\n        }\n')


def read_only_files(folder):
    for name in FILES:
        read_only(folder / name)


# (what is done to the page, the lines that the command tells, the real
# cause first) of a copy that cannot be written: told before the installer
# runs, one line for each file, nothing about the blocks; {folder} is the
# page folder.
READ_ONLY = {
    "read-only folder": (
        read_only,
        [f"{name}: cannot be replaced: no new file can be made in {{folder}} (Permission denied)"
         for name in FILES]),
    "read-only scripts.js": (
        lambda folder: read_only(folder / "scripts.js"),
        ["scripts.js: cannot be written (Permission denied)"]),
    "read-only files": (
        read_only_files,
        ["index.html: cannot be written (Permission denied)",
         "scripts.js: cannot be written (Permission denied)"]),
}
# (what is done to the page, parts of the lines stderr must hold, in order)
# of a page that the installer could not patch: its own lines first.
UNPATCHABLE = {
    "no menu anchor": (
        cut_menu_anchor,
        ["the installer said: Target line '<option value=\"Amberline\">Amberline</option> ' "
         "not found in file. Code not added.",
         "index.html: the menu entry is not after the line holding "
         "'<option value=\"Amberline\">Amberline</option>'"]),
    "short function tail": (
        cut_function_tail,
        ["the installer said: An error occurred: list index out of range",
         "scripts.js: the toggle function is not after the line holding "
         "'trailNumberInput.value = \"\";'"]),
}
FAILURES = {**READ_ONLY, **UNPATCHABLE}
NOTHING_INSTALLED = "zelvane install: nothing installed: index.html and scripts.js are as they were"


@pytest.mark.parametrize("case", FAILURES)
def test_a_failed_install_puts_both_files_back(pages, case):
    spoil, expected = FAILURES[case]
    (pages / "index.html").chmod(0o640)  # bits that a careless rewrite would lose
    spoil(pages)
    before = state(pages)
    done = install(pages)
    assert done.returncode == 1
    assert done.stdout == ""  # the installer's own lines are not left on stdout
    assert state(pages) == before
    lines = done.stderr.splitlines()
    assert all(line.startswith("zelvane install: ") for line in lines), done.stderr
    assert len(set(lines)) == len(lines), done.stderr  # each cause told once
    found = [next((i for i, line in enumerate(lines) if part.format(folder=pages) in line), None)
             for part in expected]
    assert None not in found and found == sorted(found), (expected, done.stderr)
    assert lines[-1] == NOTHING_INSTALLED


@pytest.mark.parametrize("case", READ_ONLY)
def test_a_read_only_copy_is_told_one_line_per_file(pages, case):
    spoil, expected = READ_ONLY[case]
    spoil(pages)
    done = install(pages)
    assert done.stderr.splitlines() == [
        *(f"zelvane install: {line.format(folder=pages)}" for line in expected), NOTHING_INSTALLED]


def test_a_page_file_that_is_a_link_is_put_back_at_the_file_it_names(pages, tmp_path):
    shared = tmp_path / "shared"
    shared.mkdir()
    (pages / "index.html").rename(shared / "index.html")
    (pages / "index.html").symlink_to(shared / "index.html")
    cut_function_tail(pages)  # the installer patches index.html, then fails on scripts.js
    before, shared_before = state(pages), state(shared)
    done = install(pages)
    assert done.returncode == 1
    assert (pages / "index.html").is_symlink()
    assert (state(pages), state(shared)) == (before, shared_before)
    assert done.stderr.splitlines()[-1] == NOTHING_INSTALLED


# A run of the command in which the installer is stopped once it has patched
# the files: (what stops it, exit status, the line told).
STOPPED = {
    "interrupted": ("KeyboardInterrupt()", 130, "zelvane: interrupted"),
    "failing": ("RuntimeError('the installer broke')", 1,
                "zelvane install: RuntimeError: the installer broke"),
}
STOPPING_RUN = """
import os, sys
from zelvane_host import cli
from zelvane_host.commands import install

real = install.run_installer

def stopped(directory):
    real(directory)
    if sys.argv[3] == "locked":
        os.chmod(directory, 0o555)  # no file can be put back by its name
    raise {stop}

install.run_installer = stopped
sys.exit(cli.main(["install", sys.argv[1]]))
"""


@pytest.mark.parametrize("case", STOPPED)
@pytest.mark.parametrize("folder", ["open", "locked"])
def test_a_stopped_install_puts_the_files_back_or_says_where_they_are(pages, tmp_path, case,
                                                                      folder):
    stop, status, told = STOPPED[case]
    kept = tmp_path / "kept"
    kept.mkdir()
    before = state(pages)
    code = STOPPING_RUN.format(stop=stop)
    done = subprocess.run(without_override([sys.executable, "-c", code, pages, "-", folder]),
                          cwd=tmp_path, env=cli_env({"TMPDIR": str(kept)}),
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == status, done.stderr
    lines = done.stderr.splitlines()
    assert lines[0] == told, done.stderr
    if folder == "open":
        assert state(pages) == before
        assert lines == [told] and not list(kept.iterdir())
        return
    pages.chmod(0o755)
    notes = lines[1:]
    assert len(notes) == len(FILES), done.stderr
    for name, note in zip(FILES, notes):
        match = re.fullmatch(rf"zelvane install: could not put {re.escape(str(pages / name))} back "
                             r"\(.*Permission denied.*\); its saved copy is (.*)", note)
        assert match, note
        assert Path(match.group(1)).parent == kept
        assert Path(match.group(1)).read_bytes() == before[name][0]


def test_restore_never_writes_through_a_link(tmp_path):
    page = tmp_path / "index.html"
    page.write_bytes(b"as saved\n")
    page.chmod(0o640)
    saved = Saved.of(str(page))
    elsewhere = tmp_path / "elsewhere"
    elsewhere.write_bytes(b"someone else's\n")
    page.unlink()
    page.symlink_to(elsewhere)  # planted after the save
    assert saved.restore() is None
    assert elsewhere.read_bytes() == b"someone else's\n"
    assert not page.is_symlink() and page.read_bytes() == b"as saved\n"
    assert stat.S_IMODE(page.stat().st_mode) == 0o640
    assert sorted(p.name for p in tmp_path.iterdir()) == ["elsewhere", "index.html"]


def test_relative_folder_is_the_callers(pages):
    done = run_cli("install", "pages", cwd=pages.parent)
    assert done.returncode == 0, done.stderr
    assert f"Installed into {pages}:" in done.stdout
    elsewhere = run_cli("install", "pages", cwd=pages)
    assert elsewhere.returncode == 2
    assert "pages is not a folder" in elsewhere.stderr
