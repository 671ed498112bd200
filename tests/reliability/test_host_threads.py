"""The host's threads: the interpreter exits, forks or is interrupted while
an entry point runs, and the process behaves as it would with plain Python
code in that place. The interpreter ends a daemon thread that wants the
lock back after exit has begun, and the modules' frames unwind with it.

Every case runs in a process of its own, with a timeout: the faults guarded
against end the process (status 134, a sanitizer report) or hang it."""

import json
import os
import textwrap

import pytest

from support.isolated import run_child
from support.paths import INSTALLED

# A one-cent stake with an unreachable loss floor: the run goes on for ever.
ENDLESS = (0.0005, 0.0, 0.6, 2**30 - 1)

SET_UP = f"""
import decimal, json, random, sys, threading, time, types
import Merovan, Zelvane
from support.live.stand_ins import live_arguments
D = decimal.Decimal
ENDLESS = {ENDLESS!r}
DECIMAL = tuple(D(str(x)) for x in ENDLESS)
"""

# Ways into interpreter code that a daemon thread can be in at exit, each
# with the call that puts it there for ever.
IN_INTERPRETER_CODE = {
    "simulator, native loop at its turn": "Zelvane.Zelvane_Simulator, ENDLESS",
    "simulator, Decimal money": "Zelvane.Zelvane_Simulator, DECIMAL",
    "estimate, native loop at its turn": "Zelvane.Zelvane_Percentage, ENDLESS + ('u', True)",
    "estimate, Decimal money": "Zelvane.Zelvane_Percentage, DECIMAL + ('u', True)",
    "estimate, randint a Python function": """
        Zelvane.Zelvane_Percentage, ENDLESS + ('u', True)
        Zelvane.random = types.SimpleNamespace(randint=lambda a, b: random.randint(a, b))""",
    "base-unit search, Decimal money": """
        Zelvane.Zelvane_Optimal_Base_Unit, ('c', 't', 'EUR', D('1.0'), D('0.6'), D(2**30 - 1), 'u')
        Merovan.answers["get_base_units"] = [D("0.0005")]""",
    # Told that the table is light, the live run waits seven seconds, here a
    # tenth of them, and wakes while the interpreter finalises (SLOW_END).
    "live run, in time.sleep": """
        Zelvane.Zelvane_Strategy, live_arguments()
        Merovan.answers["is_light"] = True; Zelvane.time = shorter_sleeps()""",
    # The odds model's long calls, without the lock: at their check for
    # signals, or when they take the lock back to return.
    "odds model's runs, at a check for signals": """
        zelvane_odds.live_runs, (1, 1000, 100, 500, 1, 30, 400, 10**9, 1, 0)""",
    "odds model's exact solve": """
        zelvane_odds.live_exact, (0.2, 1000, 100, 500, 1, 30, 400, 2**31, 1)""",
}
ODDS_MODEL = {way for way in IN_INTERPRETER_CODE if way.startswith("odds")}

# What a sanitizer build prints when it finds anything, and the
# interpreter's own words for a crash.
REPORTS = ("runtime error:", "Sanitizer", "SUMMARY:", "Fatal", "ERROR")

# A thread in time.sleep is ended only if it wakes while the interpreter
# finalises: the last flush of standard output, made then, keeps it going.
SLOW_END = """
def shorter_sleeps():
    return types.SimpleNamespace(sleep=lambda seconds: time.sleep(seconds / 10), time=time.time)
class SlowLastFlush:
    def __init__(self, out):
        self.out = out
    def write(self, text):
        return self.out.write(text)
    def flush(self):
        if sys.is_finalizing():
            time.sleep(1.5)
        self.out.flush()
sys.stdout = SlowLastFlush(sys.stdout)
"""


def child(*pieces, timeout):
    """The process that ran the pieces of code, one after another."""
    return run_child("".join(textwrap.dedent(piece) for piece in pieces), timeout=timeout)


def started(call):
    target, _, more = call.strip().partition("\n")
    return f"""
    target, args = {target.strip()}
    {more.strip()}
    run = threading.Thread(target=target, args=args, daemon=True)
    run.start()
    """


@pytest.mark.parametrize("way", IN_INTERPRETER_CODE)
def test_exit_with_a_daemon_thread_inside_an_entry_point(way):
    if INSTALLED and way in ODDS_MODEL:
        pytest.skip("the odds model is built for the host's tools only")
    odds = "import zelvane_odds\n" if way in ODDS_MODEL else ""
    done = child(SET_UP, odds, SLOW_END, started(IN_INTERPRETER_CODE[way]), """
    time.sleep(0.3)
    print(json.dumps(run.is_alive()))
    """, timeout=60)
    assert done.returncode == 0, f"exit status {done.returncode}\n{done.stderr}"
    assert json.loads(done.stdout.splitlines()[-1]), "the run ended before the exit"
    assert not [word for word in REPORTS if word in done.stderr], done.stderr


def test_a_join_registered_with_atexit_returns():
    """atexit runs last in, first out: a join registered before the worker's
    first turn runs after anything the worker registers itself."""
    done = child(SET_UP, """
    import atexit
    result = []
    money = (0.01, 100, 3, 10000, "u", True)  # about a second of spins
    worker = threading.Thread(target=lambda: result.append(Zelvane.Zelvane_Percentage(*money)),
                              daemon=True)
    atexit.register(lambda: print(json.dumps(result)))
    atexit.register(worker.join)
    worker.start()
    time.sleep(0.05)
    """, timeout=60)
    assert done.returncode == 0, done.stderr
    assert len(json.loads(done.stdout.splitlines()[-1])) == 1


@pytest.mark.skipif(not hasattr(os, "fork"), reason="needs fork")
def test_a_child_forked_while_an_estimate_waits_for_the_lock_exits_at_once():
    done = child(SET_UP, started(IN_INTERPRETER_CODE["estimate, native loop at its turn"]), """
    import os, warnings
    warnings.simplefilter("ignore", DeprecationWarning)  # fork with threads running
    took = []
    for attempt in range(5):
        time.sleep(0.05)
        pid = os.fork()
        if pid == 0:
            sys.exit(0)  # an ordinary exit, atexit and all
        start = time.monotonic()
        while not os.waitpid(pid, os.WNOHANG)[0]:
            if time.monotonic() - start > 10:
                os.kill(pid, 9)
                os.waitpid(pid, 0)
                break
            time.sleep(0.01)
        took.append(time.monotonic() - start)
    print(json.dumps(took))
    """, timeout=120)
    assert done.returncode == 0, done.stderr
    assert max(json.loads(done.stdout.splitlines()[-1])) < 5


# Every way of binding `Zelvane.random` to something whose randint is the
# interpreter's own, drawn natively, or a Python function.
BINDINGS = {
    "the random module": "random",
    "a namespace holding random.randint": "types.SimpleNamespace(randint=random.randint)",
    "a random.Random of its own": "random.Random(5)",
    "an ordinary object holding random.randint": "holding(object, random.randint)",
    "a module subclass holding random.randint": "holding(types.ModuleType, random.randint)",
    "a namespace holding a Python function": (
        "types.SimpleNamespace(randint=lambda a, b: random.randint(a, b))"),
}

INTERRUPTED = {
    "simulator": "Zelvane.Zelvane_Simulator(*ENDLESS)",
    "estimate": "Zelvane.Zelvane_Percentage(*ENDLESS, 'u', True)",
}


@pytest.mark.parametrize("call", INTERRUPTED)
@pytest.mark.parametrize("binding", BINDINGS)
def test_ctrl_c_interrupts_an_endless_run(binding, call):
    done = child(SET_UP, f"""
    import signal
    def holding(base, randint):
        class Holder(base):
            pass
        holder = Holder("spins") if base is types.ModuleType else Holder()
        holder.randint = randint
        return holder
    Zelvane.random = {BINDINGS[binding]}
    signal.signal(signal.SIGALRM, signal.default_int_handler)  # as Ctrl-C's
    signal.setitimer(signal.ITIMER_REAL, 0.2)
    start = time.monotonic()
    try:
        {INTERRUPTED[call]}
    except KeyboardInterrupt:
        print(json.dumps(time.monotonic() - start - 0.2))
    """, timeout=30)
    assert done.returncode == 0, done.stderr
    assert json.loads(done.stdout.splitlines()[-1]) < 0.5


def test_a_switch_interval_too_long_for_the_clock():
    """The interpreter takes any interval; the turn's deadline saturates
    (the sanitizer build reports an overflow otherwise)."""
    done = child(SET_UP, """
    sys.setswitchinterval(1e10)
    random.seed(3)
    print(json.dumps(Zelvane.Zelvane_Percentage(0.01, 100, 3, 10000, "u", True)))
    """, timeout=120)
    assert done.returncode == 0, done.stderr
    assert json.loads(done.stdout.splitlines()[-1]) == 59.3


UNDER_ASAN = "libasan" in os.environ.get("LD_PRELOAD", "")


@pytest.mark.skipif(INSTALLED, reason="the odds model is built for the host's tools only")
@pytest.mark.skipif(UNDER_ASAN, reason="the sanitizer's operator new ends the process instead "
                                       "of throwing")
@pytest.mark.parametrize("room", [1, 4])
def test_the_odds_model_out_of_memory_raises_memory_error(room):
    """Memory runs out long before the model's own bound on its stakes."""
    done = run_child(f"""
    import json, resource
    import zelvane_odds
    def mapped():
        for line in open("/proc/self/status"):
            if line.startswith("VmSize:"):
                return int(line.split()[1]) * 1024
    resource.setrlimit(resource.RLIMIT_AS, (mapped() + {room} * 2**20, resource.RLIM_INFINITY))
    try:
        zelvane_odds.live_runs(0.01, 1000, 10**6, 10**6, 1, 30, 10**9, 20000, 1, 0)
        print(json.dumps("returned"))
    except MemoryError:
        print(json.dumps("MemoryError"))
    """, timeout=60)
    assert done.returncode == 0, done.stderr
    assert json.loads(done.stdout.splitlines()[-1]) == "MemoryError"
