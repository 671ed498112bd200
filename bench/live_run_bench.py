"""Time of a live run's own work, native beside the plain-Python transcription.

The host's operations, the pauses and the output are recording stand-ins that
return at once, so what is timed is the run's bookkeeping, choices and money
arithmetic. Run: .venv/bin/python bench/live_run_bench.py
"""

import io
import pathlib
import random
import sys
import time
import types

TESTS = pathlib.Path(__file__).resolve().parent.parent / "tests"
sys.path[:0] = [str(TESTS)]
from support.paths import FAKE_HOST, MODULE_PATH  # noqa: E402

sys.path[:0] = [*MODULE_PATH, str(FAKE_HOST)]

import Live_Graph  # noqa: E402
import Merovan  # noqa: E402
import Zelvane  # noqa: E402

from support.live import fakes  # noqa: E402
from support.live import reference as live_reference  # noqa: E402
from support.live.stand_ins import FakeDateTime  # noqa: E402


def light_host(seed, passes):
    """Host operations that answer from precomputed draws and record nothing."""
    rng = random.Random(seed)
    numbers = iter([0 if rng.random() < 0.45 else rng.randint(0, 36) for _ in range(4 * passes)])
    gates = iter([rng.random() < 0.9 for _ in range(4 * passes)])
    tests = iter(range(passes, -1, -1))
    nothing = lambda *args, **kwargs: None
    return types.SimpleNamespace(
        is_light=lambda c, t: False, mute=nothing, speak_message=nothing,
        max_bets=lambda c, t: [1, 2, 3, 10**9 if next(tests, 0) > 0 else -1],
        can_I_bet=lambda c, t: next(gates), bet_time_closed=lambda c, t: True,
        result_check=lambda c, t, i: next(numbers),
        find_best_combination=lambda c, t, cur, a, v: {1: 1},
        optimize_bet_placement=lambda c, t, cur, n, total, v: "Old way",
        click_at_base_unit=nothing, click_on_square=nothing, click_on_cheval=nothing,
        click_at_repeat=nothing, click_at_double=nothing, format_time=str,
        save_balance=nothing, save_data=nothing, send_email=nothing)


def one_run(impl, seed, host):
    Zelvane.Merovan = host(seed, 400)
    random.seed(seed)
    args = ("Casino_A", "T7", "USD", 1, 1000, 100000, 100000, [1, 30], "u@example.com", "v3",
            False)
    start = time.perf_counter()
    if impl == "native":
        Zelvane.Zelvane_Strategy(*args)
    else:
        live_reference.zelvane_strategy(Zelvane, *args)
    return time.perf_counter() - start


def recording_host(seed, passes):
    Merovan.reset()
    Live_Graph.reset()
    table = fakes.Table(fakes.random_passes(seed, passes), light=1)
    Merovan.answers.update(
        is_light=table.is_light, max_bets=table.max_bets, can_I_bet=table.can_I_bet,
        bet_time_closed=table.bet_time_closed, result_check=table.result_check,
        find_best_combination=lambda c, t, cur, a, v: fakes.greedy_chips(a),
        optimize_bet_placement=lambda c, t, cur, n, total, v: fakes.alternating_plan(total),
        format_time=str)
    return Merovan


def main():
    Zelvane.time = types.SimpleNamespace(sleep=lambda s: None, time=lambda: 0.0)
    Zelvane.datetime = FakeDateTime
    for label, host in (("recording host", recording_host), ("light host", light_host)):
        saved, sys.stdout = sys.stdout, io.StringIO()
        try:
            # Interleaved, the best of seven for each seed: the machine may be busy.
            best = {"native": [float("inf")] * 5, "reference": [float("inf")] * 5}
            for _ in range(7):
                for seed in range(5):
                    for impl, seeds in best.items():
                        seeds[seed] = min(seeds[seed], one_run(impl, seed, host))
        finally:
            sys.stdout = saved
        totals = {impl: sum(times) for impl, times in best.items()}
        ratio = totals["reference"] / totals["native"]
        print(f"{label}, five runs of 400 passes: native {totals['native'] * 1e3:.1f} ms, "
              f"transcription {totals['reference'] * 1e3:.1f} ms, ratio {ratio:.2f}")


if __name__ == "__main__":
    main()
