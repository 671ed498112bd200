import builtins
import shutil

import pytest

from support.installer.operations import PAGES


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
