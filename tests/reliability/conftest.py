import contextlib
import io

import pytest

from support.reliability import figures
from support.reliability.entry_points import Context


@pytest.fixture(scope="session")
def installer():
    """Imported once; its run finds no page beside the built module and tells
    so by printing, which is kept out of the test log."""
    with contextlib.redirect_stdout(io.StringIO()):
        import Add_strategy_Zelvane
    return Add_strategy_Zelvane


@pytest.fixture
def ctx(tmp_path, zelvane, installer, host, monkeypatch):
    return Context(tmp=tmp_path, zelvane=zelvane, installer=installer, monkeypatch=monkeypatch)


def pytest_sessionfinish(session):
    figures.write()
