"""The live model's exact chain (zelvane_odds.live_exact) against the plain
whole-chain solve of the transcribed rules, and against seeded runs of the
native model; its refusals; and the runs' independence of the threads that
play them."""
import re
from concurrent.futures import ThreadPoolExecutor

import pytest

# The fake host's, as the later tests of this folder expect: the odds
# model's loader puts the stand-in's folder first on the path.
import Merovan  # noqa: F401

from support.isolated import run_isolated
from support.host import live_chain
from zelvane_host.analysis import live_odds as odds

FIGURES = ("goal", "loss_floor", "table_limit", "tied", "spins_mean", "spins_sd", "profit_mean",
           "profit_sd")
CHANCES = FIGURES[:4]

# (base_unit, initial_balance, goal, max_loss, starting_corners, coverage, corner_maximum)
EVERY_CHOICE = [pytest.param((1, 100, 30, 40, corners, coverage, 100),
                             id=f"int money, {corners} corners, coverage {coverage}")
                for corners in (1, 2, 3) for coverage in (26, 28, 30)]
SMALL = EVERY_CHOICE + [
    pytest.param((1, 200, 50, 100, 1, 30, 100), id="int money, 14,682 states"),
    pytest.param((0.5, 50.25, 10.5, 30.75, 1, 26, 100), id="float money"),
    pytest.param((0.5, 50.25, 10.5, 30.75, 3, 28, 5), id="float money, table limit reached"),
    pytest.param((2.5, 333.33, 66.67, 250.1, 1, 30, 40), id="float cents that round"),
    pytest.param((1.005, 50, 10, 30, 2, 30, 100), id="rounding acting: r(1.005) is 1.0"),
    pytest.param((0.15, 20, 4, 12, 3, 28, 100), id="rounding acting on halves"),
    pytest.param((0.07, 10, 2, 6, 1, 30, 100), id="odd cents"),
    pytest.param((0.25, 30, 5, 20, 1, 28, 2), id="table limit reached"),
    pytest.param((1, 100, 20, 50, 3, 30, 3.5), id="float table limit, every stop"),
    pytest.param((1, 100, 30, 12, 1, 30, 100), id="tied: back at the start below the floor"),
    pytest.param((1, 100, 20, 0.5, 1, 30, 100), id="no spin: max loss under the stake"),
    pytest.param((1, 100, 20, 50, 1, 30, 0.1), id="no spin: the first stake over the limit"),
    pytest.param((1, 100, 0, 50, 2, 30, 100), id="no spin: goal 0"),
]

LARGER = [
    pytest.param((1, 1000, 100, 500, 1, 30, 25), id="int money, 407,141 states"),
    pytest.param((0.1, 50, 10, 40, 1, 30, 100), id="float unit, 480,333 states"),
    pytest.param((2.5, 1000, 250, 600, 2, 26, 60), id="two corners, coverage 26, a limit"),
]


def exact(settings, **options):
    return odds.exact_live_odds(*settings, **options)


@pytest.mark.parametrize("settings", SMALL)
def test_figures_equal_the_whole_chain_solve(settings):
    solved, plain = exact(settings), live_chain.odds(*settings)
    assert solved.states == plain.states
    for name in FIGURES:
        assert getattr(solved, name) == pytest.approx(getattr(plain, name), rel=1e-9, abs=1e-9), \
            name
    assert abs(sum(getattr(solved, name) for name in CHANCES) - 1) <= 1e-12


@pytest.mark.parametrize("settings", LARGER)
def test_figures_agree_with_seeded_runs(settings):
    runs = 200_000
    solved, counted = exact(settings), odds.live_odds(*settings, runs=runs, seed=11)
    assert abs(sum(getattr(solved, name) for name in CHANCES) - 1) <= 1e-12
    for name in CHANCES:
        p = getattr(solved, name)
        error = max(p * (1 - p), 1 / runs) ** 0.5 / runs**0.5
        assert abs(getattr(counted, name).value - p) <= 4 * error, name
    for name, interval in (("spins", counted.spins), ("profit", counted.profit)):
        error = getattr(solved, f"{name}_sd") / runs**0.5
        assert abs(interval.value - getattr(solved, f"{name}_mean")) <= 4 * error, name


@pytest.mark.parametrize("settings", SMALL + LARGER)
def test_the_forward_sweep_equals_the_backward_one(settings):
    model = odds.load()
    forward, backward = model.live_exact(*settings), model._live_exact_backward(*settings)
    assert forward.keys() == backward.keys()
    for name, value in backward.items():
        if isinstance(value, int):
            assert forward[name] == value, name
        else:
            assert forward[name] == pytest.approx(value, rel=1e-12, abs=1e-12), name


@pytest.mark.parametrize("memory, options, words", [
    (2**20, {"distribution": True},
     r"^the exact solve would take about 407,141 states, 3 MB: beyond the 1 MB limit$"),
    (2**18, {}, r"^the exact solve would take more than the 1 MB limit: the graph of its states "
                r"outgrew it before it was whole$"),
])
def test_a_solve_beyond_the_memory_limit_is_refused_with_its_size(memory, options, words):
    model = odds.load()
    settings = (1, 1000, 100, 500, 1, 30, 25)
    with pytest.raises(model.ExactTooLarge, match=words):
        exact(settings, memory=memory, **options)
    assert issubclass(model.ExactTooLarge, model.ExactRefused)
    assert issubclass(model.ExactRefused, ValueError)
    assert exact(settings, memory=2**33) == exact(settings)


@pytest.mark.parametrize("settings, error, text", [
    ((0, 200, 50, 100, 1, 30, 400), ValueError, "base unit must be above 0"),
    ((0.001, 200, 50, 100, 3, 30, 400), ValueError, "starting stake"),
    ((1, 200, 50, 100, 4, 30, 400), ValueError, "starting_corners must be 1, 2 or 3"),
    ((1, 200, 50, 100, 1, 27, 400), ValueError, "coverage must be 26, 28 or 30"),
    ((1, "200", 50, 100, 1, 30, 400), TypeError, "plain int or float"),
    ((1, 2**31, 50, 100, 1, 30, 400), ValueError, "at most 2**30"),
])
def test_settings_the_model_cannot_play_are_refused_as_the_runs_refuse_them(settings, error,
                                                                            text):
    with pytest.raises(error, match=re.escape(text)):
        exact(settings)


@pytest.mark.parametrize("option", ["memory", "threads"])
@pytest.mark.parametrize("value", [0, -1, 2.5, "many"])
def test_memory_and_threads_must_be_positive_ints(option, value):
    with pytest.raises(ValueError, match=f"{option} must be an int of at least 1"):
        odds.load().live_exact(1, 200, 50, 100, 1, 30, 400, **{option: value})


@pytest.mark.parametrize("threads", [1, 2, 7])
def test_figures_are_the_same_to_the_last_bit_whatever_the_threads(threads):
    settings = (0.5, 200, 50, 100, 1, 30, 100)
    assert odds.load().live_exact(*settings, threads=threads) == odds.load().live_exact(*settings)


def test_many_choices_on_one_pool_give_each_its_own_figures_or_refusal():
    model = odds.load()
    settings = [(unit, 200, 50, 100, corners, 30, 100) for unit in (0.5, 1, 5)
                for corners in (1, 3)] + [(0, 200, 50, 100, 1, 30, 100)]
    answers = model.live_exact_many(settings, threads=3)
    for one, answer in zip(settings[:-1], answers):
        assert answer == model.live_exact(*one)
    assert isinstance(answers[-1], ValueError) and "base unit must be above 0" in str(answers[-1])
    means = model.live_exact_many(settings[:-1], spread=False)
    for answer, mean in zip(answers, means):
        assert mean["spins_sd"] != mean["spins_sd"]
        for name in FIGURES:
            if name != "spins_sd":
                assert mean[name] == pytest.approx(answer[name], rel=1e-12, abs=1e-12), name


def test_many_choices_share_the_memory_limit():
    model = odds.load()
    settings = [(unit, 1000, 100, 500, 1, 30, 400) for unit in (0.2, 0.5, 1, 2)]
    alone = [model.live_exact(*s) for s in settings]
    # Room for about one of the larger ones at a time: each waits its turn.
    shared = model.live_exact_many(settings, memory=160 * 2**20, threads=4)
    assert shared == alone


@pytest.mark.parametrize("settings", [
    pytest.param((1, 200, 50, 100, 1, 30, 100), id="int money"),
    pytest.param((0.5, 50.25, 10.5, 30.75, 3, 28, 5), id="float money, table limit"),
    pytest.param((2.5, 333.33, 66.67, 250.1, 1, 30, 40), id="float cents that round"),
])
def test_the_goal_curve_equals_a_solve_at_each_goal(settings):
    curve = odds.load().live_exact(*settings, goal_curve=True)["goal_curve"]
    goals = [goal for goal, _ in curve]
    assert goals == sorted(goals) and goals[-1] == settings[2]
    chances = [chance for _, chance in curve]
    assert chances == sorted(chances, reverse=True)
    picks = sorted({0, 1, len(curve) // 3, len(curve) // 2, len(curve) - 2, len(curve) - 1})
    for i in picks:
        goal, chance = curve[i]
        alone = odds.load().live_exact(*settings[:2], goal, *settings[3:])["goal"]
        assert chance == pytest.approx(alone, rel=1e-12, abs=1e-12), goal
        # Just above a goal of the curve, the chance is the next one's.
        if i + 1 < len(curve):
            above = odds.load().live_exact(*settings[:2], round(goal + 0.01, 2),
                                           *settings[3:])["goal"]
            assert above == pytest.approx(curve[i + 1][1], rel=1e-12, abs=1e-12), goal


@pytest.mark.parametrize("settings", [
    pytest.param((1, 200, 50, 100, 1, 30, 100), id="int money"),
    pytest.param((1, 100, 20, 50, 3, 30, 3.5), id="every stop"),
    pytest.param((1, 100, 30, 12, 1, 30, 100), id="tied"),
    pytest.param((1, 100, 20, 0.5, 1, 30, 100), id="no spin"),
])
def test_the_distribution_of_the_final_balance_holds_the_figures(settings):
    solved = odds.load().live_exact(*settings, distribution=True)
    by_ending = solved["distribution"]
    bankroll = settings[1]
    mean = square = 0.0
    for ending, balances in by_ending.items():
        assert sum(p for _, p in balances) == pytest.approx(solved[ending], abs=1e-12), ending
        mean += sum(p * (b - bankroll) for b, p in balances)
        square += sum(p * (b - bankroll) ** 2 for b, p in balances)
    assert mean == pytest.approx(solved["profit_mean"], rel=1e-9, abs=1e-9)
    assert (square - mean**2) ** 0.5 == pytest.approx(solved["profit_sd"], rel=1e-9, abs=1e-9)
    goal_line = bankroll + settings[2]
    assert all(b >= goal_line for b, _ in by_ending["goal"])
    assert all(b < goal_line for e in ("loss_floor", "table_limit", "tied")
               for b, _ in by_ending[e])


def test_runs_are_the_same_whatever_the_threads():
    settings = (1, 200, 50, 100, 1, 30, 400)
    runs = 5 * odds.CHUNK // 2
    one = odds.live_odds(*settings, runs=runs, seed=2, threads=1)
    assert one == odds.live_odds(*settings, runs=runs, seed=2, threads=3)
    assert one == odds.live_odds(*settings, runs=runs, seed=2)


@pytest.mark.parametrize("call", [
    "zelvane_odds.live_runs(1, 1000, 100, 500, 1, 30, 25, 10**9, 0, 0)",
    "zelvane_odds.live_exact(0.1, 1000, 100, 500, 1, 30, 400, threads=2)",
    "zelvane_odds.live_exact_many([(0.1, 1000, 100, 500, c, 30, 400) for c in (1, 2, 3)])",
])
def test_a_long_call_without_the_lock_still_answers_an_interrupt(call):
    result = run_isolated(f"""
        import json, os, signal, threading, time
        import zelvane_odds
        ticks = []
        # The other thread ticks while the call runs, then interrupts it: at
        # once on a quiet machine, later on a loaded one, never before.
        def tick():
            while len(ticks) < 20:
                ticks.append(time.monotonic())
                time.sleep(0.01)
            os.kill(os.getpid(), signal.SIGINT)
        # A script's background job starts with SIGINT ignored, and the
        # interpreter then leaves it so: Ctrl-C's handler, whatever the parent.
        signal.signal(signal.SIGINT, signal.default_int_handler)
        threading.Thread(target=tick, daemon=True).start()
        start = time.monotonic()
        try:
            {call}
            print(json.dumps(["finished", 0, len(ticks)]))
        except KeyboardInterrupt:
            print(json.dumps(["interrupted", time.monotonic() - start, len(ticks)]))
    """, timeout=60)
    ended, after, ticks = result
    assert ended == "interrupted" and after < 10
    # Another thread ran while the call did.
    assert ticks == 20


def test_solves_on_many_threads_at_once_give_the_figures_of_one():
    settings = [(1, 200, 50, 100, corners, coverage, 100) for corners in (1, 2, 3)
                for coverage in (26, 28, 30)]
    alone = [exact(s) for s in settings]
    with ThreadPoolExecutor(max_workers=len(settings)) as pool:
        assert list(pool.map(exact, settings * 3)) == alone * 3


def test_seeded_runs_reproduce_the_exact_spread_of_the_final_balance():
    import random
    settings = (1, 200, 50, 100, 1, 30, 100)
    model = odds.load()
    by_ending = model.live_exact(*settings, distribution=True)["distribution"]
    balances = sorted(pair for pairs in by_ending.values() for pair in pairs)
    draws = random.Random(20)
    runs = 4000
    finals = []
    for _ in range(runs):
        _, steps = model.live_trace(*settings, [draws.randrange(37) for _ in range(3000)])
        finals.append(steps[-1][0])
    error = 4 * (0.25 / runs) ** 0.5
    for share in (0.05, 0.5, 0.95):
        total, at = 0.0, None
        for balance, chance in balances:
            total += chance
            if total >= share:
                at = balance
                break
        below = sum(f < at for f in finals) / runs
        up_to = sum(f <= at for f in finals) / runs
        assert below <= share + error and up_to >= share - error, share
    above = sum(p for b, p in balances if b > settings[1])
    assert abs(sum(f > settings[1] for f in finals) / runs - above) <= error


def test_the_pool_holds_no_more_memory_than_its_limit():
    limit = 96 * 2**20
    grown = run_isolated(f"""
        import json, resource
        import zelvane_odds
        settings = [(unit, 1000, 100, 500, corners, 30, 400) for unit in (0.2, 0.5, 1)
                    for corners in (1, 2)]
        before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        answers = zelvane_odds.live_exact_many(settings, memory={limit}, threads=4)
        after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        print(json.dumps([(after - before) * 1024, sum(isinstance(a, dict) for a in answers)]))
    """, timeout=120)
    grown_bytes, solved = grown
    assert solved == 6
    # The limit, and a little for the interpreter's own answers and allocator slack.
    assert grown_bytes <= limit + 24 * 2**20
