"""Interpreter code that calls an entry point again from inside one (a
replaced simulator, a Python randint, a host operation, an iterator) ends
in RecursionError, as plain Python code would, before the thread's stack
runs out: here in a thread of the 1 MB stack that a default Windows thread
has (8 MiB threads crashed at about 330 levels), in a process of its own,
as a crash ends it."""

import pytest

from support.isolated import run_isolated
from support.paths import INSTALLED

STACK = 1024 * 1024  # as a default Windows thread's

# Each way in: the set-up that makes the call re-enter itself, and the call.
REENTERED = {
    "estimate through a replaced simulator": """
        Zelvane.Zelvane_Simulator = lambda *money: again()
        again = lambda: Zelvane.Zelvane_Percentage(0.5, 100, 3, 10, "u", True)""",
    "simulator through a Python randint": """
        Zelvane.random = types.SimpleNamespace(randint=lambda a, b: again())
        again = lambda: Zelvane.Zelvane_Simulator(0.5, 100, 3, 10)""",
    "base-unit search through a replaced estimate": """
        Merovan.answers["get_base_units"] = [0.5]
        Zelvane.Zelvane_Percentage = lambda *money: again()
        again = lambda: Zelvane.Zelvane_Optimal_Base_Unit("c", "t", "EUR", 0.5, 100, 3, "u")""",
    "live run through a host operation": """
        Zelvane.time = types.SimpleNamespace(sleep=lambda s: None, time=time.time)
        Merovan.answers["is_light"] = lambda *a: again()
        again = lambda: Zelvane.Zelvane_Strategy(*live_arguments())""",
    "odds trace through its ranks' iterator": """
        import zelvane_odds
        class Ranks:
            def __iter__(self):
                return iter([again()])
        again = lambda: zelvane_odds.live_trace(1, 100, 10, 50, 1, 30, 400, Ranks())""",
}


@pytest.mark.parametrize("way", REENTERED)
def test_reentry_ends_in_recursion_error(way):
    if INSTALLED and "odds" in way:
        pytest.skip("the odds model is built for the host's tools only")
    setup = "\n".join(line[8:] for line in REENTERED[way].strip("\n").splitlines())
    outcome = run_isolated(f"""
import json, threading, time, types
import Merovan, Zelvane
from support.live.stand_ins import live_arguments
{setup}
ended = []
def deepest():
    try:
        again()
        ended.append("returned")
    except RecursionError:
        ended.append("RecursionError")
threading.stack_size({STACK})
worker = threading.Thread(target=deepest)
worker.start()
worker.join()
print(json.dumps(ended))
""", timeout=120)
    assert outcome == ["RecursionError"]
