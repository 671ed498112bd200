"""Speed of the exact chain of a simulator run and of the live odds model,
each against its plain-Python transcription, measured in one process.

- The exact chain, enumeration included: the host tools' solver
  (zelvane_host.exact_odds) against the plain chain of
  tests/support/host/simulator_chain.py, which walks the states with the
  simulator's own arithmetic and solves them with a direct sparse LU. The
  big chain (base unit 0.01) is beyond the plain chain's LU, so there the
  plain side is its enumeration alone.
- The live model (zelvane_odds.live_runs), nanoseconds per simulated spin,
  against the plain transcription of the same money rules
  (tests/support/host/live_money.py) on the interpreter's generator; the two
  chances of the goal are shown side by side.

Targets: the chain of (1, 1000, 100, 500) in 20 ms or less, of (0.01, 1000,
100, 500) in 2 s or less; the live model at 15 ns or less per spin and at
least 200 times the transcription's speed.

    .venv/bin/python bench/odds_bench.py [--quick]
"""
import argparse
import os
import random
import statistics
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = Path(os.environ.get("ZELVANE_BUILD_DIR", ROOT / "build"))
sys.path[:0] = [str(BUILD), str(ROOT / "host"), str(ROOT / "tests"), str(ROOT / "tests" / "fake_host")]

from support.host import live_money  # noqa: E402
from support.host import simulator_chain  # noqa: E402
import zelvane_odds  # noqa: E402
from zelvane_host.exact_odds import simulator_odds  # noqa: E402

SMALL = (1, 1000, 100, 500)
BIG = (0.01, 1000, 100, 500)
LIVE = (1, 1000, 100, 500, 1, 30, 400)


def timed(fn, *args, repeat=1):
    """The median time of `repeat` calls and the last result."""
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        result = fn(*args)
        times.append(time.perf_counter() - start)
    return statistics.median(times), result


def chain_small():
    native_t, native = timed(simulator_odds, *SMALL, repeat=21)
    plain_t, plain = timed(simulator_chain.odds, *SMALL, repeat=3)
    assert native.states == plain.states and abs(native.goal - plain.goal) < 1e-9
    print(f"exact chain {SMALL}: {native.states:,} states, P(goal) {native.goal:.6f}, "
          f"{1e3 * native_t:.1f} ms (target <= 20 ms); plain chain {1e3 * plain_t:.1f} ms, "
          f"ratio {plain_t / native_t:.1f}x")


def chain_big():
    native_t, native = timed(simulator_odds, *BIG, repeat=3)
    plain_t, (states, moves, _, _) = timed(simulator_chain.chain, *BIG)
    playing = sum(1 for m in moves.values() if m is not None)
    assert playing == native.states
    print(f"exact chain {BIG}: {native.states:,} states, P(goal) {native.goal:.3e}, "
          f"E[spins] {native.spins:,.0f}, {native_t:.2f} s (target <= 2 s); the plain "
          f"chain's enumeration alone {plain_t:.2f} s, ratio {plain_t / native_t:.1f}x")


def live(runs, plain_runs):
    native_t, counts = timed(zelvane_odds.live_runs, *LIVE, runs, 1, 0, repeat=3)
    spins = counts[4]
    per_spin = native_t / spins
    rng = random.Random(1)
    start = time.perf_counter()
    ends = [live_money.run(*LIVE, lambda: rng.randrange(37)) for _ in range(plain_runs)]
    plain_t = time.perf_counter() - start
    plain_spins = sum(s for _, s, _ in ends)
    plain_per_spin = plain_t / plain_spins
    won = sum(e == "Won" for e, _, _ in ends) / plain_runs
    print(f"live model {LIVE}: {runs:,} runs, {spins:,} spins in {native_t:.3f} s, "
          f"{1e9 * per_spin:.2f} ns per spin (target <= 15 ns), P(goal) {counts[0] / runs:.4f}; "
          f"plain transcription {1e9 * plain_per_spin:,.0f} ns per spin over "
          f"{plain_runs:,} runs, P(goal) {won:.4f}; ratio {plain_per_spin / per_spin:,.0f}x "
          f"(target >= 200x)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quick", action="store_true", help="skip the big chain")
    args = parser.parse_args()
    chain_small()
    if not args.quick:
        chain_big()
    live(10**6, 5000 if args.quick else 20000)


if __name__ == "__main__":
    main()
