import builtins
import contextlib
import io
import shutil

import pytest

from support.installer.operations import PAGES


@pytest.fixture(scope="session")
def installer():
    """The module imported into this process. Its run finds no page next to
    the built module, so what it prints is kept out of the test output."""
    with contextlib.redirect_stdout(io.StringIO()):
        import Add_strategy_Zelvane
    return Add_strategy_Zelvane


@pytest.fixture
def page(tmp_path):
    """A copy of the sample host page in a folder of its own."""
    folder = tmp_path / "pages"
    shutil.copytree(PAGES, folder)
    return folder


@pytest.fixture
def no_file_opened(monkeypatch):
    """The interpreter's open fails the test if anything calls it."""
    monkeypatch.setattr(builtins, "open", lambda *a, **k: pytest.fail("a file was opened"))
