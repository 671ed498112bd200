"""Speed of the simulator, the estimate and the base-unit search against the
plain-Python transcription, measured in one process.

For each case: the ratio of the transcription's time to the module's (both
from the same seeds, checked to give the same result and leave the same
generator state), the module's time per simulated spin without its fixed
cost, that fixed cost (the same call with goal 0, where no run spins), and
what the native generator draws alone cost per spin. It says which
generator screen the module chose (ZELVANE_SCREEN=scalar, ssse3, avx2 or
avx512 forces one); --every-screen runs the benchmark once per screen this
machine runs, each in a process of its own.

Each seed is played once by each side and the medians are shown: the same
seed played again would let the processor learn where its runs end, which
flatters cases of short runs.

    .venv/bin/python bench/simulator_bench.py [--quick] [--every-screen]
"""

import argparse
import contextlib
import io
import os
import random
import statistics
import subprocess
import sys
import time
import types
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = Path(os.environ.get("ZELVANE_BUILD_DIR", ROOT / "build"))
sys.path[:0] = [str(BUILD), str(ROOT / "tests" / "fake_host"), str(ROOT / "tests")]

import Merovan  # noqa: E402  (the recording stand-in of the host)
import Zelvane  # noqa: E402
import _zelvane_probe as probe  # noqa: E402
from support.simulator import transcription as plain  # noqa: E402

PERCENTAGE_CASES = [(1, 1000, 100, 500), (0.5, 200.0, 50.0, 100.0), (2, 500, 30, 400),
                    (0.1, 50, 10, 40), (0.01, 1.1, 0.1, 0.2)]
SEARCH_CANDIDATES = [0.1, 0.2, 0.5, 1, 2, 5]
SEARCH_SETTINGS = (1000, 100, 500)


def timed(fn, *args, seed=1, repeat=1):
    best = None
    for _ in range(repeat):
        random.seed(seed)
        with contextlib.redirect_stdout(io.StringIO()):  # the search's progress line
            start = time.perf_counter()
            result = fn(*args)
            elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best, result, random.getstate()


def spins_drawn(seed, state):
    """How many randint(0, 36) draws take the generator from seed to state."""
    random.seed(seed)
    return probe.spins_until(random.randint, state, 10**9)


def side_by_side(name, plain_fn, module_fn, args, seeds):
    """Median figures over seeds, each played once by both: a seed played
    again would let the processor learn where its runs end."""
    timed(module_fn, *args)  # warm
    ratios, per_spin = [], []
    for seed in seeds:
        plain_time, want, want_state = timed(plain_fn, *args, seed=seed)
        module_time, got, got_state = timed(module_fn, *args, seed=seed)
        check(f"{name}, seed {seed}", (got, got_state), (want, want_state))
        ratios.append(plain_time / module_time)
        per_spin.append((plain_time, module_time, spins_drawn(seed, got_state)))
    return statistics.median(ratios), per_spin


def report(name, ratio, per_spin, fixed_time, draw_ns):
    plain_time = statistics.median(p for p, _, _ in per_spin)
    module_time = statistics.median(m for _, m, _ in per_spin)
    spins = statistics.median(n for _, _, n in per_spin)
    ns = statistics.median((m - fixed_time) / n * 1e9 for _, m, n in per_spin if n)
    print(f"{name:<44} {ratio:8.0f}x  {ns:6.2f} ns/spin  "
          f"fixed {fixed_time * 1e6:7.1f} us  draws {draw_ns:4.2f} ns  "
          f"({spins:.0f} spins, plain {plain_time * 1e3:8.1f} ms, "
          f"module {module_time * 1e3:7.3f} ms)")


def check(name, a, b):
    if a != b:
        raise SystemExit(f"{name}: module and transcription differ")


def bench_percentage(seeds, draw_ns):
    for money in PERCENTAGE_CASES:
        args = (*money, "user", True)
        name = f"Zelvane_Percentage{money}"
        ratio, per_spin = side_by_side(name, plain.Zelvane_Percentage, Zelvane.Zelvane_Percentage,
                                       args, seeds)
        idle = (money[0], money[1], 0, money[3], "user", True)
        fixed_time, _, _ = timed(Zelvane.Zelvane_Percentage, *idle, repeat=20)
        report(name, ratio, per_spin, fixed_time, draw_ns)


def bench_search(seeds, draw_ns):
    Merovan.reset()
    Merovan.answers["get_base_units"] = list(SEARCH_CANDIDATES)
    args = ("casino", "table", "USD", *SEARCH_SETTINGS, "user")
    name = f"Zelvane_Optimal_Base_Unit{tuple(SEARCH_CANDIDATES)}"
    ratio, per_spin = side_by_side(name, plain.Zelvane_Optimal_Base_Unit,
                                   Zelvane.Zelvane_Optimal_Base_Unit, args, seeds)
    initial, _, max_loss = SEARCH_SETTINGS
    fixed_time, _, _ = timed(Zelvane.Zelvane_Optimal_Base_Unit, "c", "t", "USD", initial, 0,
                             max_loss, "user", repeat=10)
    report(name, ratio, per_spin, fixed_time, draw_ns)


def draw_cost_ns(n=10_000_000):
    state = random.getstate()
    start = time.perf_counter()
    probe.draw_sum(random.randint, n)
    elapsed = time.perf_counter() - start
    random.setstate(state)
    return elapsed / n * 1e9


def bench_general(draw_ns):
    """The estimate with Zelvane.random replaced by equivalent objects."""
    money = PERCENTAGE_CASES[0]
    args = (*money, "user", True)

    class Wrapper:
        def randint(self, a, b):
            return random.randint(a, b)

    for label, replacement in [("namespace holding random.randint",
                                types.SimpleNamespace(randint=random.randint)),
                               ("object whose randint calls random.randint", Wrapper())]:
        saved = Zelvane.random
        Zelvane.random = replacement
        try:
            name = f"general path: {label}"
            ratio, per_spin = side_by_side(name, plain.Zelvane_Percentage,
                                           Zelvane.Zelvane_Percentage, args, [1])
        finally:
            Zelvane.random = saved
        report(name, ratio, per_spin, 0.0, draw_ns)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true", help="skip the base-unit search")
    parser.add_argument("--every-screen", action="store_true",
                        help="run once per generator screen this machine runs")
    options = parser.parse_args()
    if options.every_screen:
        for screen in probe.screens():
            print(f"== {screen}", flush=True)
            again = [a for a in sys.argv[1:] if a != "--every-screen"]
            subprocess.run([sys.executable, __file__, *again], check=True,
                           env={**os.environ, "ZELVANE_SCREEN": screen})
        return
    # The probe chooses its screen as the module does, from the same
    # processor and environment.
    print(f"generator screen: {probe.screen()} (this machine runs {', '.join(probe.screens())})")
    draw_ns = draw_cost_ns()
    print(f"native generator draws alone: {draw_ns:.2f} ns per randint(0, 36)")
    print(f"state transfer through the object's memory: {probe.transfer_is_direct()}")
    bench_percentage(range(1, 16), draw_ns)
    if not options.quick:
        bench_search([1], draw_ns)
    bench_general(draw_ns)


if __name__ == "__main__":
    main()
