"""Long native runs give other threads their turn, as plain Python code
does: a sleeping main thread wakes on time, and the process ends normally
with such a run still going in a daemon thread. With nothing else drawing,
a run in a thread draws exactly what it draws alone.

Each case runs in a new process: on failure the main thread never runs
again."""

import pytest

from support.isolated import run_isolated

# A one-cent stake with an unreachable loss floor: the run goes on for ever.
ENDLESS = (0.0005, 0.0, 0.6, 2**30 - 1)
# The same from a balance of 1, for the search, whose candidate must not
# exceed the balance.
ENDLESS_FROM_ONE = (1.0, 0.6, 2**30 - 1)
CALLS = {
    "simulator": f"Zelvane.Zelvane_Simulator, {ENDLESS!r}",
    "estimate": f"Zelvane.Zelvane_Percentage, {ENDLESS + ('u', True)!r}",
    "base-unit search": f"Zelvane.Zelvane_Optimal_Base_Unit, "
                        f"{('c', 't', 'EUR') + ENDLESS_FROM_ONE + ('u',)!r}",
}


@pytest.mark.parametrize("call", CALLS)
def test_a_sleeping_main_thread_wakes_on_time(call):
    slept = run_isolated(f"""
    import json, threading, time
    import Merovan, Zelvane
    Merovan.answers["get_base_units"] = [0.0005]
    target, args = {CALLS[call]}
    run = threading.Thread(target=target, args=args, daemon=True)
    run.start()
    time.sleep(0.05)
    start = time.monotonic()
    time.sleep(0.2)
    print(json.dumps([time.monotonic() - start, run.is_alive()]))
    """, timeout=60)
    # A generous bound: without turns the sleep lasted as long as the run.
    assert slept[0] < 2.0
    assert slept[1], "the run ended early: nothing was shown"


def test_a_run_in_a_thread_draws_as_it_does_alone():
    got = run_isolated("""
    import json, random, threading, time
    import Zelvane
    MONEY = (0.01, 100, 3, 10000, "u", True)
    random.seed(3)
    done = []
    worker = threading.Thread(target=lambda: done.append(Zelvane.Zelvane_Percentage(*MONEY)))
    worker.start()
    turns = 0
    while worker.is_alive():
        time.sleep(0.001)
        turns += 1
    in_thread = [done[0], repr(random.getstate())]
    random.seed(3)
    alone = [Zelvane.Zelvane_Percentage(*MONEY), repr(random.getstate())]
    print(json.dumps([in_thread, alone, turns]))
    """)
    in_thread, alone, turns = got
    assert in_thread == alone
    assert turns > 10, "the main thread did not run while the estimate did"
