"""`install DIR` as one transaction: every block in place, or both page
files exactly as they were and an exit status that says so."""
import os
import stat
from pathlib import Path

import pytest

from cli_runs import run_cli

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


# (what is done to the page, the lines stderr must hold)
FAILURES = {
    "read-only folder": (
        lambda folder: read_only(folder),
        ["index.html: the menu entry is not after the line holding", "scripts.js: the toggle "
         "function is not after the line holding", "the installer said: An error occurred: "
         "[Errno 13] Permission denied"]),
    "read-only scripts.js": (
        lambda folder: read_only(folder / "scripts.js"),
        ["scripts.js: the toggle call is not after the line holding 'toggleTilesOptions();'",
         "scripts.js: the toggle function is not after",
         "the installer said: An error occurred: [Errno 13] Permission denied: "]),
    "no menu anchor": (
        cut_menu_anchor,
        ["index.html: the menu entry is not after the line holding "
         "'<option value=\"Amberline\">Amberline</option>'",
         "the installer said: Target line '<option value=\"Amberline\">Amberline</option> ' "
         "not found in file. Code not added."]),
    "short function tail": (
        cut_function_tail,
        ["scripts.js: the toggle function is not after the line holding "
         "'trailNumberInput.value = \"\";'",
         "the installer said: An error occurred: list index out of range"]),
}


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
    for part in expected:
        assert any(part in line for line in lines), (part, done.stderr)
    assert lines[-1] == ("zelvane install: nothing installed: index.html and scripts.js are "
                         "as they were")


def test_relative_folder_is_the_callers(pages):
    done = run_cli("install", "pages", cwd=pages.parent)
    assert done.returncode == 0, done.stderr
    assert f"Installed into {pages}:" in done.stdout
    elsewhere = run_cli("install", "pages", cwd=pages)
    assert elsewhere.returncode == 2
    assert "pages is not a folder" in elsewhere.stderr
