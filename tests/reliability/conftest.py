import pytest

from support.reliability import figures
from support.reliability.entry_points import Context


@pytest.fixture
def ctx(tmp_path, zelvane, installer, host, monkeypatch):
    return Context(tmp=tmp_path, zelvane=zelvane, installer=installer, monkeypatch=monkeypatch)


def pytest_sessionfinish(session):
    figures.write()
