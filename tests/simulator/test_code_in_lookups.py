"""Code of the interpreter that runs inside the simulator's own lookups (a
key whose __eq__ acts), and impostors of the interpreter's randint.

Each case runs in a new process, since the fault it guards against can end
it, and since the generator's definitions are recognised once per process:
native and plain runs start from the same state, and their results, the
generators' states and what the hostile code saw must agree.
"""

import random
import textwrap
from pathlib import Path

import pytest

from support.isolated import run_isolated

HARNESS = """
import gc, json, random, types
import Zelvane
from support.simulator import transcription as plain

# The dictionary behind random.Random's mapping proxy.
CLASS_DICT = gc.get_referents(vars(random.Random))[0]

def outcome(fn):
    try:
        return ["ok", fn()]
    except Exception as error:
        return ["raised", type(error).__name__, str(error)]

def both(setup, native, reference):
    seen = []
    # Each run from the same dictionaries, laid out afresh: a key added and
    # taken out again by the first run leaves its slot behind, and the
    # probe order of the next would differ.
    laid_out = [(d, dict(d))
                for d in (vars(Zelvane), vars(random), vars(random._inst), CLASS_DICT)]
    for run in (native, reference):
        for d, as_loaded in laid_out:
            d.clear()
            d.update(as_loaded)
        random.seed(11)
        observe = setup()
        got = outcome(run)
        seen.append([got, repr(random.getstate()), observe()])
    print(json.dumps({"native": seen[0], "plain": seen[1]}))

def ahead_of(obj, name, key):
    # Puts `key` before `name` in the dictionary's probe order, so that
    # every lookup of `name` compares with it first.
    d = vars(obj)
    value = d.pop(name)
    d[key] = None
    d[name] = value

def comparing_key(text, act):
    calls = []
    class Key:
        def __hash__(self):
            return hash(text)
        def __eq__(self, other):
            calls.append(1)
            act(len(calls))
            return False
    return Key(), calls

SIMULATOR = (1, 100, 50, 100)
def simulator_with(rng):
    return lambda *money: plain.Zelvane_Simulator(*money, rng=rng)
"""

LOOKUPS = {
    # The namespace holding randint loses its last reference while its
    # dictionary is searched.
    "namespace freed mid-lookup": """
    def setup():
        own = random.Random(1)
        def act(n):
            if n == 1:
                Zelvane.random = random
        key, calls = comparing_key("randint", act)
        ns = types.SimpleNamespace()
        vars(ns)[key] = None
        ns.randint = types.MethodType(random.Random.randint, own)
        Zelvane.random = ns
        return lambda: [len(calls), repr(own.getstate())]
    """,
    # Every spin's lookup of `random` in the module runs the key's __eq__.
    "key compared in the module": """
    def setup():
        def act(n):
            if n == 7:
                random.seed(99)
        key, calls = comparing_key("random", act)
        Zelvane.random = random
        ahead_of(Zelvane, "random", key)
        return lambda: len(calls)
    """,
    # Every lookup of a method on the generator searches its class's
    # dictionary first; the key there, put in once a first call has taken
    # the generator for the interpreter's own, is compared when the
    # interpreter looks `getrandbits` up afresh, as after a change of the
    # class.
    "key in the generator's class dictionary": """
    def setup():
        Zelvane.Zelvane_Simulator(*SIMULATOR)
        own = random.Random(4)
        def act(n):
            if n == 1:
                Zelvane.random = own
        key, calls = comparing_key("getrandbits", act)
        CLASS_DICT[key] = None
        random.Random.changed = True
        del random.Random.changed
        Zelvane.random = random
        return lambda: [len(calls), repr(own.getstate())]
    """,
    # The generator's own dictionary is searched by every plain draw.
    "key in the generator's dictionary": """
    def setup():
        own = random.Random(2)
        key, calls = comparing_key("randrange", lambda n: None)
        vars(own)[key] = None
        Zelvane.random = types.SimpleNamespace(randint=own.randint)
        return lambda: [len(calls), repr(own.getstate())]
    """,
}

CALLS = {
    "simulator": """
    native = lambda: Zelvane.Zelvane_Simulator(*SIMULATOR)
    reference = lambda: plain.Zelvane_Simulator(*SIMULATOR, rng=lambda: Zelvane.random)
    """,
    "estimate": """
    native = lambda: Zelvane.Zelvane_Percentage(*SIMULATOR, "u", True)
    reference = lambda: plain.Zelvane_Percentage(
        *SIMULATOR, "u", True, simulator=lambda: simulator_with(lambda: Zelvane.random))
    """,
}


def compare(*pieces, before=""):
    code = before + HARNESS + "".join(textwrap.dedent(piece) for piece in pieces)
    got = run_isolated(code + "\nboth(setup, native, reference)\n")
    assert got["native"] == got["plain"]


@pytest.mark.parametrize("call", CALLS)
@pytest.mark.parametrize("lookup", LOOKUPS)
def test_code_run_by_a_lookup(lookup, call):
    compare(LOOKUPS[lookup], CALLS[call])


def test_estimate_looks_the_simulator_up_with_the_generator_handed_back():
    """A key compared in every lookup of the simulator moves the generator
    part way through: the runs after it follow the new state."""
    compare("""
    random.seed(5)
    FIXED = random.getstate()
    def setup():
        def act(n):
            if n == 5:
                random.setstate(FIXED)
        key, calls = comparing_key("Zelvane_Simulator", act)
        ahead_of(Zelvane, "Zelvane_Simulator", key)
        return lambda: len(calls)
    native = lambda: Zelvane.Zelvane_Percentage(*SIMULATOR, "u", True)
    reference = lambda: plain.Zelvane_Percentage(
        *SIMULATOR, "u", True, simulator=lambda: Zelvane.Zelvane_Simulator)
    """)


# Dictionaries searched by the simulator's lookups, each given a comparing
# key only after a first call has found its keys to be strings.
GAINED = {
    "the module's": "Zelvane, 'random'",
    "random's": "random, 'randint'",
    "the generator's": "random._inst, 'randrange'",
}


# Every dictionary watcher of the interpreter taken before the module loads:
# it loads all the same, and walks the keys on every lookup instead.
NO_WATCHER_LEFT = """
import _testcapi
for _ in range(8):
    _testcapi.add_dict_watcher(0)
"""


@pytest.mark.parametrize("watchers", ["one to be had", "none left"])
@pytest.mark.parametrize("call", CALLS)
@pytest.mark.parametrize("where", GAINED)
def test_a_key_gained_between_calls_is_compared_in_the_next(where, call, watchers):
    before = ""
    if watchers == "none left":
        pytest.importorskip("_testcapi")
        before = NO_WATCHER_LEFT
    compare(CALLS[call], f"""
    obj, name = {GAINED[where]}
    def setup():
        global key
        def act(n):
            if n == 7:
                random.seed(99)
        key, calls = comparing_key(name, act)
        return lambda: len(calls)
    def twice(run):
        def calls():
            first = run()
            if name in vars(obj):
                ahead_of(obj, name, key)
            else:
                vars(obj)[key] = None
            try:
                return [first, run()]
            finally:
                del vars(obj)[key]
        return calls
    native, reference = twice(native), twice(reference)
    """, before=before)


def test_a_dictionary_freed_is_not_taken_for_the_next_at_its_address():
    """Generators made and dropped one after another, every other one with a
    comparing key in its dictionary: a new dictionary often takes the place
    of one just freed, and must be searched afresh."""
    compare("""
    def setup():
        global key
        key, calls = comparing_key("randrange", lambda n: None)
        return lambda: len(calls)
    def each_generator(call):
        def calls():
            results = []
            for seed in range(24):
                own = random.Random(seed)
                if seed % 2:
                    vars(own)[key] = None
                Zelvane.random = types.SimpleNamespace(randint=own.randint)
                results.append([call(), repr(own.getstate())])
                Zelvane.random = random
                del own
            return results
        return calls
    native = each_generator(lambda: Zelvane.Zelvane_Simulator(*SIMULATOR))
    reference = each_generator(
        lambda: plain.Zelvane_Simulator(*SIMULATOR, rng=lambda: Zelvane.random))
    """)


IMPOSTORS = {
    "other code under the original's names": """
    code = (lambda self, a, b: 0).__code__.replace(co_name="randint", co_qualname="Random.randint")
    impostor = types.FunctionType(code, random.__dict__, "randint")
    impostor.__qualname__ = "Random.randint"
    impostor.__module__ = "random"
    random.Random.randint = impostor
    """,
    "the original given other code": """
    random.Random.randint.__code__ = (lambda self, a, b: 0).__code__
    """,
}


@pytest.mark.parametrize("impostor", IMPOSTORS)
def test_an_impostor_randint_set_before_the_first_call_is_called(impostor):
    compare(IMPOSTORS[impostor], """
    def setup():
        own = random.Random(3)
        Zelvane.random = own
        return lambda: repr(own.getstate())
    """, CALLS["estimate"])


def test_a_random_module_shadowing_the_standard_librarys_is_called(tmp_path):
    """A `random.py` first on the path, the standard one but for randint,
    which leaves out the upper bound: every name, qualified name and module
    is the original's, and its draws are not."""
    source = Path(random.__file__).read_text(encoding="utf-8")
    assert "return self.randrange(a, b+1)" in source
    shadow = tmp_path / "random.py"
    shadow.write_text(source.replace("return self.randrange(a, b+1)",
                                     "return self.randrange(a, b)"), encoding="utf-8")
    compare(CALLS["estimate"], """
    def setup():
        Zelvane.random = random
        return lambda: random.__file__
    """, before=f"sys.path.insert(0, {str(tmp_path)!r})\n")
