import pytest

import figures
from entry_points import Context


@pytest.fixture
def ctx(tmp_path, zelvane, host):
    return Context(tmp=tmp_path, zelvane=zelvane)


def pytest_sessionfinish(session):
    figures.write()
