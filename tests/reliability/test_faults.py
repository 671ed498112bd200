"""Faults injected into the installer's rewrites and the strategy's data file:
a write that fails part way (a replaced `open`, and a full disk on a small
tmpfs), a read-only folder, and a file removed between two steps.

Nothing may be lost or half-written: a page file ends either rewritten
exactly as the plain model rewrites it or byte for byte as it was, with no
temporary file left beside it; the form data survives a live run that fails
before it has used it.
"""

import builtins
import contextlib
import errno
import io
import os
import subprocess

import pytest

from support.reliability import figures
from support.reliability import live_table
from support.live.stand_ins import FakeOs
from support.reliability.entry_points import INSTALLER_OPERATIONS
from support.installer import plain as model
from support.privileges import override_dropped

PAGE = ("<div id='menu'>\n<option value=\"Amberline\">Amberline</option> \n</div>\n"
        "function f() {\n  if (a) {\n    x;\n  } else {\n    y;\n  }\n}\n") * 40
ARGS = {
    "add_code_after_line": ("\nK\n", "Amberline"),
    "add_code_after_two_lines": ("K\n", "<div id='menu'>"),
    "add_code_after_three_lines": ("K\n", "if (a)"),
    "delete_blocks_from_html_file": (["<div id='menu'>"],),
    "delete_blocks_from_js_file": (["function f"],),
}


def call(module, operation, path, *args):
    """(printed text, exception type or None) of one call."""
    out = io.StringIO()
    try:
        with contextlib.redirect_stdout(out):
            getattr(module, operation)(path, *(args or ARGS[operation]))
        return out.getvalue(), None
    except Exception as error:  # the removals let errors through
        return out.getvalue(), type(error)


def expected_rewrite(tmp_path, operation, *args):
    path = tmp_path / "model-page"
    path.write_text(PAGE)
    call(model, operation, str(path), *args)
    return path.read_bytes()


def assert_whole(page, operation, survivors, before, kind):
    """The page is unchanged or exactly rewritten, and nothing is left beside
    it that was not there before the call."""
    content = page.read_bytes() if page.exists() else None
    whole = content in survivors
    alone = sorted(os.listdir(page.parent)) == sorted(before)
    figures.fault(kind, whole and alone)
    assert whole, f"{operation}: the page was left half-written"
    assert alone, f"{operation}: left {os.listdir(page.parent)}"


@pytest.fixture
def page(tmp_path):
    folder = tmp_path / "pages"
    folder.mkdir()
    path = folder / "index.html"
    path.write_text(PAGE)
    return path


def failing_writes(monkeypatch, after):
    """Files opened for writing take `after` pieces of text, then fail as a
    full disk does; reading is untouched."""
    real_open = builtins.open

    class FillsUp:
        def __init__(self, file):
            self.file, self.left = file, after

        def write(self, text):
            if self.left == 0:
                raise OSError(errno.ENOSPC, "No space left on device")
            self.left -= 1
            return self.file.write(text)

        def writelines(self, lines):
            for line in lines:
                self.write(line)

        def __getattr__(self, name):
            return getattr(self.file, name)

        def __enter__(self):
            return self

        def __exit__(self, *exc):
            self.file.close()

    def opener(file, mode="r", *args, **kwargs):
        opened = real_open(file, mode, *args, **kwargs)
        return FillsUp(opened) if "w" in mode else opened

    monkeypatch.setattr(builtins, "open", opener)


@pytest.mark.parametrize("after", [0, 1, 5, 100])
@pytest.mark.parametrize("operation", INSTALLER_OPERATIONS)
def test_write_failing_part_way(installer, page, tmp_path, monkeypatch, operation, after):
    before = os.listdir(page.parent)
    with monkeypatch.context() as patch:
        failing_writes(patch, after)
        printed, raised = call(installer, operation, str(page))
    told = raised is not None or printed.startswith("An error occurred: ")
    assert told, "the failed write went unreported"
    assert_whole(page, operation, {PAGE.encode()}, before, "write failing part way")


def mount_tmpfs(folder, options):
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", str(folder)],
                          capture_output=True, text=True)
    if done.returncode != 0:
        pytest.skip(f"cannot mount a tmpfs here ({done.stderr.strip() or 'not permitted'})")


@pytest.fixture
def small_disk(tmp_path):
    """The page alone on a 64 KiB tmpfs."""
    folder = tmp_path / "disk"
    folder.mkdir()
    mount_tmpfs(folder, "size=64k")
    try:
        path = folder / "index.html"
        path.write_text(PAGE)
        yield path
    finally:
        subprocess.run(["umount", "-l", str(folder)], capture_output=True)


@pytest.mark.parametrize("operation", INSTALLER_OPERATIONS[:3])
def test_full_disk(installer, small_disk, tmp_path, operation):
    block = "K" * 80 * 1024 + "\n"  # the rewritten page cannot fit
    anchor = ARGS[operation][1]
    before = os.listdir(small_disk.parent)
    printed, _ = call(installer, operation, str(small_disk), block, anchor)
    assert printed.startswith("An error occurred: "), printed
    assert "No space left" in printed
    assert_whole(small_disk, operation, {PAGE.encode()}, before, "full disk")


FORM = '{"starting_corners_nb": "2", "ending_splits_nb": "28"}'


def fill(folder):
    (folder / "index.html").write_text(PAGE)
    (folder / "Orvane_Roulette").mkdir()
    (folder / "Orvane_Roulette" / "form_data.txt").write_text(FORM)


@pytest.fixture
def read_only_folder(tmp_path):
    """A folder holding the page and the form data that cannot be written:
    read-only permission bits, which hold for the test because root's
    override of them is dropped while it runs."""
    folder = tmp_path / "read-only"
    folder.mkdir()
    fill(folder)
    paths = [folder / "index.html", folder / "Orvane_Roulette" / "form_data.txt",
             folder / "Orvane_Roulette", folder]
    for path in paths:
        path.chmod(0o555 if path.is_dir() else 0o444)
    with override_dropped():
        yield folder
    for path in reversed(paths):
        path.chmod(0o755 if path.is_dir() else 0o644)


@pytest.mark.parametrize("operation", INSTALLER_OPERATIONS)
def test_read_only_folder(installer, read_only_folder, tmp_path, operation):
    page = read_only_folder / "index.html"
    before = os.listdir(read_only_folder)
    printed, raised = call(installer, operation, str(page))
    assert raised is not None or printed.startswith("An error occurred: ")
    assert_whole(page, operation, {PAGE.encode()}, before, "read-only folder")


@pytest.mark.parametrize("operation", INSTALLER_OPERATIONS)
def test_file_removed_between_read_and_write(installer, page, tmp_path, monkeypatch, operation):
    real_open = builtins.open

    def opener(file, mode="r", *args, **kwargs):
        opened = real_open(file, mode, *args, **kwargs)
        if mode == "r" and os.fspath(file) == str(page):
            # Another program removes the page once it has been read.
            lines = opened.readlines()
            opened.close()
            os.remove(page)
            return io.StringIO("".join(lines))
        return opened

    with monkeypatch.context() as patch:
        patch.setattr(builtins, "open", opener)
        call(installer, operation, str(page))
    # Gone as the other program left it, or rewritten from what was read.
    rewritten = expected_rewrite(tmp_path, operation)
    if page.exists():
        assert page.read_bytes() == rewritten
    figures.fault("file removed between read and write", True)
    assert os.listdir(page.parent) in ([], ["index.html"])


def live_run_from_form(zelvane, monkeypatch, appdata):
    live_table.install(monkeypatch, zelvane, live_table.ScriptedHost(), appdata)
    return zelvane.Zelvane_Strategy(*live_table.arguments(number=0))


def test_data_file_read_failing_part_way(zelvane, tmp_path, monkeypatch):
    form = tmp_path / "Orvane_Roulette" / "form_data.txt"
    form.parent.mkdir()
    form.write_text(FORM)
    real_open = builtins.open

    class Breaks(io.StringIO):
        def read(self, *args):
            raise OSError(errno.EIO, "Input/output error")

    def opener(file, mode="r", *args, **kwargs):
        if os.fspath(file) == str(form) and mode == "r":
            return Breaks(FORM[:10])
        return real_open(file, mode, *args, **kwargs)

    monkeypatch.setattr(builtins, "open", opener)
    with pytest.raises(OSError, match="Input/output"):
        live_run_from_form(zelvane, monkeypatch, tmp_path)
    survived = form.read_text() == FORM
    figures.fault("data file read failing part way", survived)
    assert survived, "the form data was emptied by a run that could not read it"
    assert zelvane.Merovan.calls == 0, "the table was touched"


def test_data_file_removed_between_status_and_open(zelvane, tmp_path, monkeypatch):
    form = tmp_path / "form_data.txt"
    form.write_text(FORM)
    stand_in = FakeOs(ends_run=True)

    def stat(path, *args, **kwargs):
        status = os.stat(path, *args, **kwargs)
        os.remove(path)
        return status

    stand_in.stat = stat
    monkeypatch.setattr(zelvane, "os", stand_in)
    with pytest.raises(FileNotFoundError):
        zelvane.read_data_from_file(str(form))
    figures.fault("data file removed between status and open", True)


def test_data_folder_read_only(zelvane, read_only_folder, monkeypatch, tmp_path):
    """The form data cannot be emptied: the run stops before the table, and
    the data stays for the next run."""
    appdata = read_only_folder
    form = appdata / "Orvane_Roulette" / "form_data.txt"
    with pytest.raises(OSError):
        live_run_from_form(zelvane, monkeypatch, appdata)
    survived = form.read_text() == FORM
    figures.fault("data folder read-only", survived)
    assert survived and zelvane.Merovan.calls == 0
