"""The stand-in's `Merovan` module: each host operation by name, with its
signature, handed to the session open at the time of the call."""
import importlib.util
import inspect

import pytest

from support.paths import ROOT
from zelvane_host.services.operations import OPERATIONS
from zelvane_host.services.session import HostSession
from zelvane_host.table.table import TableSettings

HOST = ROOT / "host"


@pytest.fixture(scope="module")
def merovan():
    # By its file: the other tests' recording fake holds the name Merovan.
    spec = importlib.util.spec_from_file_location("stand_in_merovan", HOST / "Merovan.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def test_every_operation_has_the_sessions_signature(merovan):
    public = {name for name in vars(HostSession) if not name.startswith("_")}
    assert set(OPERATIONS) <= public
    for name in OPERATIONS:
        function = getattr(merovan, name)
        method = list(inspect.signature(getattr(HostSession, name)).parameters.values())[1:]
        assert function.__name__ == name
        assert list(inspect.signature(function).parameters.values()) == method
    assert (inspect.signature(merovan.send_email).parameters["from_addr"].kind
            is inspect.Parameter.KEYWORD_ONLY)


def test_calls_go_to_the_innermost_open_session(merovan, tmp_path):
    with pytest.raises(RuntimeError, match="no table is open"):
        merovan.get_base_units("Simulated", "European", "EUR")
    outer = HostSession(str(tmp_path / "a"), settings=TableSettings(casino="Outer"))
    inner = HostSession(str(tmp_path / "b"), settings=TableSettings(casino="Inner"))
    with outer:
        assert merovan.is_light("Outer", "European") is False
        with inner:
            merovan.mute("Inner", "European")
            with pytest.raises(ValueError, match="no table 'European' open at 'Outer'"):
                merovan.mute("Outer", "European")
        merovan.speak_message()
    assert (outer.muted, inner.muted, outer.spoken, inner.spoken) == (False, True, 1, 0)
    with pytest.raises(RuntimeError, match="no table is open"):
        merovan.speak_message()
    with pytest.raises(TypeError), outer:
        merovan.max_bets("Outer")  # a missing argument, told as for any function
