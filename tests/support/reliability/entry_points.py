"""The table of entry points that the leak loops and the fuzz tests cover.

Each entry point gives:
- `calls(ctx)`: the calls the leak loop repeats, one valid call per main path
  and one per kind of error, each with the exception it must raise (None for
  a valid call). `ctx` is a `Context` with a scratch folder and the modules.
- `fuzz`: a hypothesis strategy of argument recipes (see hostile.py), or
  None where a dedicated fuzz test covers the entry point.
- `reference`: the plain-Python oracle, or None where only the kind of the
  result can be checked (`result_ok`).

A new entry point is covered by adding a row here.
"""

import contextlib
import io
import itertools
import json
import random
import types
from dataclasses import dataclass
from decimal import Decimal
from typing import Any
from collections.abc import Callable

from hypothesis import strategies as st

from support.reliability import live_table
from support import hostile
from support.strategy import reference as ref
from support.simulator import transcription as sim_ref
from support.live.stand_ins import ProcessEnded, TableClosed

COLD = [9, 13, 14, 19, 20, 25, 26, 31, 32, 0, 0, 0, 0]  # 1, 2, 4, 5 never came up
WARM = [1, 7, 8, 13, 14, 19, 20, 25, 26, 31, 32, 3, 0, 6, 2]
CORNER_NUMBERS = [1, 2, 4, 5, 8, 9, 11, 12, 13, 14, 16, 17,
                  20, 21, 23, 24, 25, 26, 28, 29, 32, 33, 35, 36]
ALL_CORNERS = [list(c) for c in ref.CORNERS]


@dataclass
class Context:
    tmp: Any
    zelvane: Any
    installer: Any = None
    monkeypatch: Any = None

    def file(self, name, text):
        path = self.tmp / name
        path.write_text(text)
        return str(path)


@dataclass
class EntryPoint:
    name: str
    calls: Callable
    fuzz: Any = None
    reference: Callable = None
    result_ok: Callable = lambda result: True
    module: str = "Zelvane"
    rounds: int = 2000  # per leak-loop window; fewer where each call is slow


def quiet(call):
    """The installer's insertions tell their problems by printing; keep the
    output out of the test log and hand back what was printed."""

    def run():
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            call()
        return out.getvalue()

    return run


def recipes(*strategies):
    return st.tuples(*strategies)


def missed_corner_calls(ctx):
    f = ctx.zelvane.get_missed_corner
    return [
        ("cold corner", lambda: f(COLD), None),
        ("coldest by score", lambda: f(WARM, exclude_corners=[[1, 2, 4, 5]]), None),
        ("random fallback", lambda: f([5, 6, 7]), None),
        ("empty results", lambda: f([]), IndexError),
        ("all excluded", lambda: f(WARM, ALL_CORNERS), IndexError),
        ("no length", lambda: f(5), TypeError),
        ("exclusion not iterable", lambda: f(COLD, [5]), TypeError),
        ("raising __eq__", lambda: f([hostile.RaisingEq(40)] + WARM), hostile.Boom),
        ("argument count", f, TypeError),
        ("unknown keyword", lambda: f(COLD, bogus=1), TypeError),
    ]


def missed_split_calls(ctx):
    f = ctx.zelvane.get_missed_split
    splits = ref.get_corner_splits(CORNER_NUMBERS)
    return [
        ("missed split", lambda: f(COLD, splits), None),
        ("random split", lambda: f(list(range(37)), splits), None),
        ("odd length", lambda: f(list(range(37)), [1, 2, 3]), IndexError),
        ("empty splits", lambda: f(COLD, []), IndexError),
        ("unhashable", lambda: f(COLD, [[1], 2]), TypeError),
        ("raising __hash__", lambda: f(COLD, [hostile.RaisingHash(1), 2]), hostile.Boom),
        ("keyword twice", lambda: f(COLD, results=COLD), TypeError),
    ]


def double_street_calls(ctx):
    f = ctx.zelvane.remove_double_street
    return [
        ("two streets", lambda: f(WARM, [1, 2, 4, 5], (7, 8, 10, 11)), None),
        ("no corners", lambda: f(results=WARM), None),
        ("spanning corner", lambda: f(WARM, [4, 5, 7, 8]), None),
        ("corner not iterable", lambda: f(WARM, 5), TypeError),
        ("unhashable result", lambda: f([[1]], [1, 2, 4, 5]), TypeError),
        ("keyword corners", lambda: f(WARM, corners=[1]), TypeError),
    ]


def corner_splits_calls(ctx):
    f = ctx.zelvane.get_corner_splits
    unknown = [4, 5, 7, 8] + CORNER_NUMBERS[4:]
    return [
        ("six corners", lambda: f(CORNER_NUMBERS), None),
        ("unknown corner", lambda: f(unknown), None),
        ("23 numbers", lambda: f(CORNER_NUMBERS[:23]), ValueError),
        ("no length", lambda: f(iter(CORNER_NUMBERS)), TypeError),
        ("not comparable", lambda: f([1, "a"] * 12), TypeError),
        ("keyword", lambda: f(corner_numbers=CORNER_NUMBERS), TypeError),
    ]


def data_file_calls(ctx):
    f = ctx.zelvane.read_data_from_file
    good = ctx.file("form_data.txt", json.dumps({"starting_corners_nb": 2,
                                                 "ending_splits_nb": "28"}))
    empty = ctx.file("empty.txt", "")
    broken = ctx.file("broken.txt", "\n")
    undecodable = ctx.tmp / "undecodable.txt"
    undecodable.write_bytes(b'{"a": "\xff\xfe"}')
    return [
        ("document", lambda: f(good), None),
        ("empty file", lambda: f(empty), None),
        ("missing file", lambda: f(str(ctx.tmp / "absent.txt")), FileNotFoundError),
        ("not json", lambda: f(broken), json.JSONDecodeError),
        ("undecodable", lambda: f(str(undecodable)), UnicodeDecodeError),
        ("path of a wrong kind", lambda: f(1.5), TypeError),
        ("two arguments", lambda: f(good, good), TypeError),
    ]


def process_data_calls(ctx):
    f = ctx.zelvane.process_data

    class RaisingGet(dict):
        def get(self, key, default=None):
            raise hostile.Boom("get")

    return [
        ("both members", lambda: f({"starting_corners_nb": 1, "ending_splits_nb": 26}), None),
        ("no members", lambda: f({}), None),
        ("not a mapping", lambda: f([1, 2]), AttributeError),
        ("raising get", lambda: f(RaisingGet()), hostile.Boom),
        ("no argument", f, TypeError),
    ]


PAGE = "<div>\n<p>A</p>\nfunction f() {\n  x;\n}\n</div>\n"


def insertion_calls(operation):
    def calls(ctx):
        f = getattr(ctx.installer, operation)
        page = ctx.tmp / "page.html"

        def on_page(*args):
            page.write_text(PAGE)
            return f(str(page), *args)

        return [
            ("inserted", quiet(lambda: on_page("\nK\n", "<p>A")), None),
            ("anchor on the last line", quiet(lambda: on_page("K\n", "</div>")), None),
            ("anchor missing", quiet(lambda: on_page("K", "absent")), None),
            ("file missing", quiet(lambda: f(str(ctx.tmp / "absent.html"), "K", "A")), None),
            ("block of a wrong kind", quiet(lambda: on_page(None, "<p>A")), None),
            ("anchor of a wrong kind", quiet(lambda: on_page("K", 5)), None),
            ("path of a wrong kind", quiet(lambda: f(1.5, "K", "A")), None),
            ("argument count", lambda: f("p", "k"), TypeError),
        ]

    return calls


def removal_calls(operation):
    def calls(ctx):
        f = getattr(ctx.installer, operation)
        page = ctx.tmp / "page.html"

        def on_page(markers):
            page.write_text(PAGE)
            return f(str(page), markers)

        return [
            ("removed", lambda: on_page(["<div", "function"]), None),
            ("nothing to remove", lambda: on_page([]), None),
            ("file missing", lambda: f(str(ctx.tmp / "absent.html"), ["x"]), FileNotFoundError),
            ("marker of a wrong kind", lambda: on_page([5]), TypeError),
            ("markers not iterable", lambda: on_page(5), TypeError),
            ("raising __iter__", lambda: on_page(hostile.RaisingIter(["x"])), hostile.Boom),
            ("unknown keyword", lambda: f("p", [], markers=[]), TypeError),
            ("keyword twice", lambda: f("p", [], start_markers=[]), TypeError),
        ]

    return calls


def live_run_calls(ctx):
    z = ctx.zelvane
    live_table.install(ctx.monkeypatch, z, live_table.ScriptedHost(), ctx.tmp)
    form = ctx.tmp / "Orvane_Roulette" / "form_data.txt"

    seeds = itertools.count()

    def run(script=None, budget=5000, **kwargs):
        def call():
            # Seeded, so that every run of a row plays one of a known set of
            # games, each of which reaches its stop within the budget.
            random.seed(next(seeds) % 300)
            z.Merovan = live_table.ScriptedHost(script, budget)
            z.time = live_table.budgeted_time()
            return z.Zelvane_Strategy(*live_table.arguments(**kwargs))

        return call

    def from_form():
        form.parent.mkdir(exist_ok=True)
        form.write_text('{"starting_corners_nb": "2", "ending_splits_nb": "28"}')
        return run(number=0)()

    return [
        ("played to a stop", quiet(run()), None),
        ("with the live graph", quiet(run(live_stats=True, goal=50, max_loss=90)), None),
        ("settings from the form", quiet(from_form), None),
        ("light table", quiet(run({"is_light": [True, True, False]})), None),
        ("betting closed", quiet(run({"can_I_bet": [True, False, False, True]})), None),
        ("refused casino", quiet(run(casino="Stake_us")), ProcessEnded),
        ("short table maxima", quiet(run({"max_bets": [[1]]})), IndexError),
        ("table closes", quiet(run(budget=40, goal=500, max_loss=99)), TableClosed),
        ("bad settings", quiet(run(number=(5, 26))), ValueError),
        ("argument count", lambda: z.Zelvane_Strategy(1), TypeError),
    ]


def simulator_calls(ctx):
    z = ctx.zelvane
    f = z.Zelvane_Simulator
    namespace = types.SimpleNamespace(randint=random.randint)

    def with_random(replacement, *money):
        def call():
            saved, z.random = z.random, replacement
            try:
                return f(*money)
            finally:
                z.random = saved

        return call

    return [
        ("played", lambda: f(1, 100, 20, 50), None),
        ("floats", lambda: f(0.1, 100.005, 2.675, 40.5), None),
        ("floats in cents", lambda: f(0.5, 200.0, 50.0, 100.0), None),
        ("Decimal amounts", lambda: f(Decimal("0.5"), Decimal(200), Decimal(50), Decimal(100)),
         None),
        ("random replaced by a namespace", with_random(namespace, 1, 100, 10, 50), None),
        ("goal met at once", lambda: f(1, 100, 0, 50), None),
        ("loss floor at once", lambda: f(1, 100, 10, 5), None),
        ("stake at rest 0", lambda: f(0, 100, 10, 50), ValueError),
        ("not a number", lambda: f("1", 100, 10, 50), TypeError),
        ("keyword twice", lambda: f(1, 100, 10, 50, base_unit=1), TypeError),
    ]


def percentage_calls(ctx):
    z = ctx.zelvane
    own = z.Zelvane_Simulator

    def with_simulator(simulator, *args):
        def call():
            z.Zelvane_Simulator = simulator
            try:
                return z.Zelvane_Percentage(*args)
            finally:
                z.Zelvane_Simulator = own

        return call

    def failing(*money):
        raise hostile.Boom("simulator")

    return [
        ("own simulator", lambda: z.Zelvane_Percentage(1, 100, 0, 50, "u", True), None),
        ("own simulator, all lost", lambda: z.Zelvane_Percentage(1, 100, 5, 5, "u", True), None),
        ("own simulator, played", lambda: z.Zelvane_Percentage(5, 100, 5, 20, "u", True), None),
        ("progress line", quiet(lambda: z.Zelvane_Percentage(1, 100, 0, 50, "u", False)), None),
        ("replaced simulator", with_simulator(lambda *a: "yes", 1, 100, 10, 50, "u", True), None),
        ("simulator failing", with_simulator(failing, 1, 100, 10, 50, "u", True), hostile.Boom),
        ("stake at rest 0", lambda: z.Zelvane_Percentage(0, 100, 10, 50, "u", True), ValueError),
        ("argument count", lambda: z.Zelvane_Percentage(1, 100), TypeError),
    ]


def base_unit_calls(ctx):
    z = ctx.zelvane
    live_table.install(ctx.monkeypatch, z, live_table.ScriptedHost(), ctx.tmp)

    def search(base_units, *money):
        def call():
            z.Merovan = live_table.ScriptedHost({"get_base_units": [base_units]})
            return z.Zelvane_Optimal_Base_Unit("Casino", "Table 1", "EUR", *money, "u")

        return quiet(call)

    return [
        ("all allowed", search([0.1, 0.2, 0.5, 1], 100, 0, 50), None),
        ("some allowed", search([0.1, 0.2, 0.5, 1], 100, 0, 0.3), None),
        ("none allowed", search([5, 10], 1, 0, 1), None),
        ("no candidates", search([], 100, 0, 50), ValueError),
        ("candidates of a wrong kind", search(["a"], 100, 0, 50), TypeError),
        ("host failing", search(None, 100, 0, 50), TypeError),
        ("argument count", lambda: z.Zelvane_Optimal_Base_Unit(1), TypeError),
    ]


INSTALLER_OPERATIONS = ["add_code_after_line", "add_code_after_two_lines",
                        "add_code_after_three_lines", "delete_blocks_from_html_file",
                        "delete_blocks_from_js_file"]

ENTRY_POINTS = [
    EntryPoint("get_missed_corner", missed_corner_calls,
               fuzz=recipes(hostile.sequences(), hostile.nested()),
               reference=ref.get_missed_corner),
    EntryPoint("get_missed_split", missed_split_calls,
               fuzz=recipes(hostile.sequences(), hostile.sequences()),
               reference=ref.get_missed_split),
    EntryPoint("remove_double_street", double_street_calls,
               fuzz=st.tuples(hostile.sequences()).flatmap(
                   lambda first: st.lists(hostile.sequences(6), max_size=4).map(
                       lambda corners: first + tuple(corners))),
               reference=ref.remove_double_street),
    EntryPoint("get_corner_splits", corner_splits_calls,
               fuzz=recipes(st.one_of(hostile.sequences(26), *[st.tuples(
                   st.just("list"), st.permutations(
                       [("int", n) for n in CORNER_NUMBERS]))] * 2)),
               reference=ref.get_corner_splits),
    EntryPoint("read_data_from_file", data_file_calls, rounds=500),
    # Fuzzed with a scripted table in test_fuzz_live_run.py.
    EntryPoint("Zelvane_Strategy", live_run_calls, rounds=100),
    EntryPoint("Zelvane_Simulator", simulator_calls, rounds=500,
               # A run ends only when its balance can reach the goal or the
               # loss floor: a goal beyond reach, or a balance so large that a
               # stake no longer changes it (10**30 + 20 == 10**30 in floats;
               # an integer starting balance of -10**30 with goal 5 is one),
               # keeps it going for ever, natively as in the transcription.
               fuzz=st.tuples(hostile.money(high=10**6), hostile.money(high=10**6),
                              hostile.money(high=300), hostile.money(high=10**6)),
               reference=sim_ref.Zelvane_Simulator),
    # Fuzzed with replaced simulators and hosts in test_fuzz_simulator.py.
    EntryPoint("Zelvane_Percentage", percentage_calls, rounds=150),
    EntryPoint("Zelvane_Optimal_Base_Unit", base_unit_calls, rounds=300),
    EntryPoint("process_data", process_data_calls,
               fuzz=recipes(st.one_of(hostile.forms(), hostile.forms(), hostile.anything())),
               reference=ref.process_data),
] + [
    # Fuzzed with generated files in test_fuzz_installer.py.
    EntryPoint(name, (insertion_calls if name.startswith("add") else removal_calls)(name),
               module="Add_strategy_Zelvane", rounds=300)
    for name in INSTALLER_OPERATIONS
]


def by_name(name):
    return next(e for e in ENTRY_POINTS if e.name == name)
