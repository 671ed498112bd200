"""Speed of the odds tools, each against its plain-Python transcription or
its earlier self, measured in one process; min and median of repeated calls.

- The simulator's exact chain, enumeration included: the host tools' solver
  (zelvane_host.analysis.exact_odds) against the plain chain of
  tests/support/host/simulator_chain.py (a direct sparse LU), and against the
  solver as it was before its banded solve (loaded from the repository's
  history, when git has it). The big chain (base unit 0.01) is beyond the
  plain chain's LU, so there the plain side is its enumeration alone.
- The live model's runs (zelvane_odds.live_runs), nanoseconds per simulated
  spin, against the plain transcription of the same money rules
  (tests/support/host/live_money.py) on the interpreter's generator.
- The live model's exact chain (zelvane_odds.live_exact, the forward sweep
  on a pool of threads) against its backward sweep, against 10^6 of those
  runs on one core, and against the plain whole-chain solve of
  tests/support/host/live_chain.py; its states per second; two large
  chains (base unit 0.1 at (1000, 100, 500), base unit 1 at (10000, 1000,
  5000)).
- The advisor's every choice (zelvane_host.commands.advise) for (1000,
  100, 500) and for the defaults: every exact solve on one native pool
  against the backward sweep run one choice a thread, and against 10^5
  sampled runs of each choice; the pool's peak memory in a fresh process.
- The pool's streams: 256-run streams, the longest settings first, against
  the 16,384-run streams in the settings' order that it used before, for
  10^6 runs of one setting and for 10^5 runs of each of the advisor's
  choices, on every core.
- 10^6 runs on 1, 2, 4, 8 and all cores (the thread pool of
  zelvane_host.analysis.live_odds), beside a numba prange transcription of
  the same model where numba is installed (it is no dependency of the
  project: pip install numba).

Targets: the simulator's chain of (1, 1000, 100, 500) under 1 ms, of
(0.01, 1000, 100, 500) in 2 s or less; the live model at 15 ns or less per
spin and at least 200 times the transcription's speed; the exact live
chain of (1, 1000, 100, 500, 1, 30, 25) at least 20 times faster than 10^6
runs; the 54 choices of the advisor at (1000, 100, 500) exact in 1 s or
less with at most 1 GB, its default advice in 0.1 s or less; the runs at
least as fast as numba's at every thread count.

    .venv/bin/python bench/odds_bench.py [--quick]
"""
import argparse
import importlib.util
import math
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time
from functools import partial
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = Path(os.environ.get("ZELVANE_BUILD_DIR", ROOT / "build"))
sys.path[:0] = [str(BUILD), str(ROOT / "host"), str(ROOT / "tests"),
                 str(ROOT / "tests" / "fake_host")]

from support.host import simulator_chain  # noqa: E402
import zelvane_odds  # noqa: E402
from support.host import live_chain, live_money  # noqa: E402
from zelvane_host.analysis import live_odds  # noqa: E402
from zelvane_host.analysis.exact_odds import simulator_odds  # noqa: E402
from zelvane_host.analysis.live_figures import exact_figures, sampled_figures  # noqa: E402
from zelvane_host.commands import advise  # noqa: E402

SMALL = (1, 1000, 100, 500)
BIG = (0.01, 1000, 100, 500)
LIVE = (1, 1000, 100, 500, 1, 30, 400)
# (base unit, bankroll, goal, max loss, starting corners, coverage, corner maximum)
EXACT = [(1, 200, 50, 100, 1, 30, 100), (1, 1000, 100, 500, 1, 30, 25),
         (0.1, 50, 10, 40, 1, 30, 100)]
THREADED = (1, 1000, 100, 500, 1, 30, 25)
RUNS = 10**6
# The simulator's chain before its banded solve and its one thread
# controller.
CHAIN_BEFORE = "1346ada"


def timed(fn, *args, repeat=1):
    """(min, median) time of `repeat` calls, and the last result."""
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        result = fn(*args)
        times.append(time.perf_counter() - start)
    return min(times), statistics.median(times), result


def ms(seconds):
    return f"{1e3 * seconds:.2f} ms"


def load_file(name, path):
    where = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(where)
    where.loader.exec_module(module)
    return module


def module_before(commit, source_path, name):
    """The module at `source_path` as it was at `commit`, loaded as `name`,
    or None without git."""
    try:
        source = subprocess.run(["git", "-C", str(ROOT), "show", f"{commit}:{source_path}"],
                                capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    path = Path(tempfile.mkdtemp()) / f"{name.rpartition('.')[2]}.py"
    path.write_text(source)
    return load_file(name, path)


def chain_before():
    """The exact_odds module as it was before, or None without git."""
    return module_before(CHAIN_BEFORE, "host/zelvane_host/exact_odds.py", "exact_odds_before")


def chain_small():
    low, mid, native = timed(simulator_odds, *SMALL, repeat=201)
    plain_low, _, plain = timed(simulator_chain.odds, *SMALL, repeat=3)
    assert native.states == plain.states and abs(native.goal - plain.goal) < 1e-9
    print(f"simulator's exact chain {SMALL}: {native.states:,} states, P(goal) "
          f"{native.goal:.6f}, min {ms(low)}, median {ms(mid)} (target < 1 ms); plain chain "
          f"{ms(plain_low)}, ratio {plain_low / low:.0f}x")
    before = chain_before()
    if before is None:
        print("  (no git history here: the solver before its banded solve is not timed)")
        return
    old_low, old_mid, old = timed(before.simulator_odds, *SMALL, repeat=201)
    assert old.states == native.states and abs(old.goal - native.goal) < 1e-12
    print(f"  before (commit {CHAIN_BEFORE}): min {ms(old_low)}, median {ms(old_mid)}; "
          f"now {old_low / low:.1f}x faster (min), {old_mid / mid:.1f}x (median)")


def chain_big():
    low, _, native = timed(simulator_odds, *BIG)
    plain_t, _, (_, moves, _, _) = timed(simulator_chain.chain, *BIG)
    playing = sum(1 for m in moves.values() if m is not None)
    assert playing == native.states
    print(f"simulator's exact chain {BIG}: {native.states:,} states, P(goal) "
          f"{native.goal:.3e}, E[spins] {native.spins:,.0f}, {low:.2f} s (target <= 2 s); the "
          f"plain chain's enumeration alone {plain_t:.2f} s, ratio {plain_t / low:.1f}x")


def live(plain_runs):
    native_t, _, counts = timed(zelvane_odds.live_runs, *LIVE, RUNS, 1, 0, repeat=3)
    spins = counts[4]
    per_spin = native_t / spins
    rng = random.Random(1)
    start = time.perf_counter()
    ends = [live_money.run(*LIVE, lambda: rng.randrange(37)) for _ in range(plain_runs)]
    plain_t = time.perf_counter() - start
    plain_per_spin = plain_t / sum(s for _, s, _ in ends)
    won = sum(e == "Won" for e, _, _ in ends) / plain_runs
    print(f"live model {LIVE}: {RUNS:,} runs, {spins:,} spins in {native_t:.3f} s, "
          f"{1e9 * per_spin:.2f} ns per spin (target <= 15 ns), P(goal) {counts[0] / RUNS:.4f}; "
          f"plain transcription {1e9 * plain_per_spin:,.0f} ns per spin over "
          f"{plain_runs:,} runs, P(goal) {won:.4f}; ratio {plain_per_spin / per_spin:,.0f}x "
          f"(target >= 200x)")


LARGE = [(0.1, 1000, 100, 500, 1, 30, 400), (1, 10000, 1000, 5000, 1, 30, 400)]


def exact_live(quick):
    for settings in EXACT:
        low, mid, figures = timed(zelvane_odds.live_exact, *settings, repeat=31)
        one, _, _ = timed(partial(zelvane_odds.live_exact, *settings, threads=1), repeat=11)
        back, _, _ = timed(zelvane_odds._live_exact_backward, *settings, repeat=11)
        runs_low, runs_mid, counts = timed(zelvane_odds.live_runs, *settings, RUNS, 1, 0,
                                           repeat=2 if quick else 5)
        p = figures["goal"]
        error = math.sqrt(p * (1 - p) / RUNS)
        target = " (target >= 20x)" if settings == THREADED else ""
        print(f"exact live chain {settings}: {figures['states']:,} states in "
              f"{figures['tiers']} tiers, min {ms(low)}, median {ms(mid)}, "
              f"{figures['states'] / low / 1e6:.1f} M states/s; P(goal) {p:.6f}")
        print(f"  one thread {ms(one)}; the backward sweep {ms(back)}, {back / one:.1f}x the "
              f"forward one's time on one thread, {back / low:.1f}x on the pool")
        print(f"  {RUNS:,} runs on one core: min {runs_low:.3f} s, median {runs_mid:.3f} s, "
              f"P(goal) {counts[0] / RUNS:.4f} ({(counts[0] / RUNS - p) / error:+.1f} standard "
              f"errors); exact {runs_low / low:.0f}x faster (min), {runs_mid / mid:.0f}x "
              f"(median){target}")
    small = EXACT[0]
    low, _, figures = timed(zelvane_odds.live_exact, *small, repeat=31)
    plain_t, _, plain = timed(live_chain.odds, *small)
    assert plain.states == figures["states"] and abs(plain.goal - figures["goal"]) < 1e-9
    print(f"  plain whole-chain solve of {small}: {plain_t:.2f} s, ratio {plain_t / low:,.0f}x")
    for settings in LARGE[: 1 if quick else 2]:
        low, _, figures = timed(zelvane_odds.live_exact, *settings, repeat=3)
        means, _, _ = timed(partial(zelvane_odds.live_exact_many, [settings], spread=False),
                            repeat=3)
        back, _, _ = timed(zelvane_odds._live_exact_backward, *settings, 10**12)
        print(f"exact live chain {settings}: {figures['states']:,} states, "
              f"{figures['inner_states']:,} a tier at most, on {live_odds.cores()} threads "
              f"{low:.3f} s ({figures['states'] / low / 1e6:,.0f} M states/s), means only "
              f"{means:.3f} s; the backward sweep {back:.2f} s, {back / low:.1f}x slower")


ADVISED = advise.AdviseSettings(bankroll=1000, goal=100, max_loss=500)


# The peak from /proc: a child's ru_maxrss starts at its parent's.
PEAK = """
import sys
sys.path[:0] = {path!r}
import zelvane_odds
def peak():
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmHWM"))
before = peak()
zelvane_odds.live_exact_many({settings!r}, spread={spread!r})
print(before / 2**20, peak() / 2**20)
"""


def peak_gb(settings, spread=True):
    """(peak resident GB of a fresh process before, after) one pool of `settings`."""
    code = PEAK.format(path=[str(BUILD)], settings=settings, spread=spread)
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                         check=True).stdout.split()
    return float(out[0]), float(out[1])


def advisor(quick):
    """Every choice of the advisor at (1000, 100, 500) and at the defaults: the
    forward solves on one native pool against the backward sweep (one choice
    a thread, as the host ran it) and against 10^5 sampled runs of each, the
    answer the commands gave where the old solver refused."""
    from concurrent.futures import ThreadPoolExecutor
    repeat = 2 if quick else 5
    cores = live_odds.cores()
    for settings in (ADVISED, advise.AdviseSettings()):
        choices = advise.choices(settings)
        args = [c.model_args() for c in choices]
        # As advise asks: no spins' standard deviation, which it does not show.
        low, mid, figures = timed(exact_figures, choices, None, False, repeat=repeat)
        spread, _, _ = timed(zelvane_odds.live_exact_many, args, repeat=repeat)
        exact = sum(not isinstance(f, str) for f in figures)
        with ThreadPoolExecutor(max_workers=cores) as pool:
            backward = partial(zelvane_odds._live_exact_backward, budget=10**12)
            back, _, _ = timed(lambda: list(pool.map(lambda a: backward(*a), args)))  # noqa: B023
        runs = 10**5
        sampled, _, _ = timed(sampled_figures, choices, [""] * len(choices), runs, 1)
        before, after = peak_gb(args, spread=False)
        money = (settings.bankroll, settings.goal, settings.max_loss)
        target = "1 s" if settings is ADVISED else "0.1 s"
        print(f"advisor, {len(choices)} choices of {money}: {exact} exact on one pool of "
              f"{cores} threads, min {low:.3f} s, median {mid:.3f} s (target {target}); with "
              f"the spins' sd {spread:.3f} s; peak memory {after:.2f} GB ({before:.2f} GB "
              f"before the solves)")
        print(f"  backward sweep, one choice a thread: {back:.3f} s, the pool {back / low:.1f}x "
              f"faster; {runs:,} sampled runs of each: {sampled:.3f} s, the pool "
              f"{sampled / low:.1f}x faster")


# The pool before its short streams: 16,384-run streams in the settings'
# order, one future each.
POOL_BEFORE = "a8b2b24"


def pool_before():
    """live_odds as it was before, or None without git."""
    # In the package, for its relative imports.
    return module_before(POOL_BEFORE, "host/zelvane_host/analysis/live_odds.py",
                         "zelvane_host.analysis.live_odds_before")


def streams(quick):
    before = pool_before()
    if before is None:
        print("  (no git history here: the pool before its short streams is not timed)")
        return
    repeat = 3 if quick else 5
    advised = [c.model_args() for c in advise.choices(ADVISED)]
    cases = [(f"{RUNS:,} runs of {THREADED}", [THREADED], RUNS),
             (f"10^5 runs of each of the advisor's {len(advised)} choices", advised, 10**5)]
    print(f"the pool's streams on {live_odds.cores()} cores (before: commit {POOL_BEFORE}):")
    for label, settings, runs in cases:
        now_low, now_mid, _ = timed(live_odds.live_odds_many, settings, runs, 1, repeat=repeat)
        old_low, old_mid, _ = timed(before.live_odds_many, settings, runs, 1, repeat=repeat)
        print(f"  {label}: {live_odds.CHUNK}-run streams, longest first, min {now_low:.3f} s, "
              f"median {now_mid:.3f} s; before, 16,384-run streams in order, min {old_low:.3f} s,"
              f" median {old_mid:.3f} s; now {old_low / now_low:.2f}x faster (min), "
              f"{old_mid / now_mid:.2f}x (median)")


def numba_runs():
    """A numba prange transcription of the model's runs, or None."""
    try:
        import numba  # noqa: F401
    except ImportError:
        return None
    return load_file("live_numba", ROOT / "bench" / "live_numba.py")


def threads(quick):
    cores = live_odds.cores()
    counts = sorted({n for n in (1, 2, 4, 8) if n <= cores} | {cores})
    anchor = numba_runs()
    tables = anchor.tables(*THREADED) if anchor else None
    if anchor:
        anchor.runs(tables, 1000, 0, 1)  # compiled before it is timed
    repeat = 2 if quick else 3
    print(f"{RUNS:,} runs of {THREADED} by thread count ({cores} cores here):")
    one = None
    for n in counts:
        low, mid, odds = timed(lambda n=n: live_odds.live_odds(*THREADED, runs=RUNS, seed=1,
                                                               threads=n), repeat=repeat)
        one = one or low
        threads_ = f"{n} thread" + ("s" if n > 1 else "")
        line = (f"  {threads_:>10}: min {low:.3f} s, median {mid:.3f} s, {one / low:.1f}x of one "
                f"thread, P(goal) {odds.goal.value:.4f}")
        if anchor:
            nb_low, nb_mid, nb = timed(anchor.runs, tables, RUNS, 1, n, repeat=repeat)
            line += (f"; numba prange min {nb_low:.3f} s, median {nb_mid:.3f} s, "
                     f"P(goal) {nb[0] / RUNS:.4f}; ours {nb_low / low:.1f}x numba's speed")
        print(line)
    if not anchor:
        print("  (numba is not installed: no prange anchor)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quick", action="store_true",
                        help="skip the simulator's big chain, fewer repeats")
    args = parser.parse_args()
    chain_small()
    if not args.quick:
        chain_big()
    live(5000 if args.quick else 20000)
    exact_live(args.quick)
    advisor(args.quick)
    streams(args.quick)
    threads(args.quick)


if __name__ == "__main__":
    main()
