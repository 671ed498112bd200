import sys
from pathlib import Path

import pytest

HOST = Path(__file__).resolve().parents[2] / "host"
# Appended, not prepended: the other tests' recording fakes keep the names
# Merovan and Live_Graph; only the stand-in's own package is taken from here.
if str(HOST) not in sys.path:
    sys.path.append(str(HOST))

from zelvane_host.services.clock import VirtualClock  # noqa: E402
from zelvane_host.table.table import Table, TableSettings  # noqa: E402


@pytest.fixture
def clock():
    return VirtualClock(origin=1_000_000)


@pytest.fixture
def table(clock):
    return Table(TableSettings(seed=3), clock)


@pytest.fixture
def no_display(monkeypatch):
    monkeypatch.delenv("DISPLAY", raising=False)
    monkeypatch.delenv("WAYLAND_DISPLAY", raising=False)
    monkeypatch.setenv("MPLBACKEND", "Agg")
