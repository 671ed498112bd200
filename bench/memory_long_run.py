"""Memory of a long live run on the host stand-in, beyond the strategy's own
lists: one `play` run of --spins settled spins (10^6 by default), ended at
that count by the table's corner maximum dropping to 0.01 (the strategy asks
for it afresh at every loop test), so that the run's whole report (record,
balances, e-mail, plot) is written as for any run; a run that ends itself
before is measured as it ended.

Prints the peak resident size over the run beyond what the process held
before it, and, with --tracemalloc, the peak of the interpreter's traced
allocations beyond the same start; each less the size of the strategy's own
lists (its result list, its spin counts and balances), which the stand-in
does not own. Needs the build in build/ (./scripts/test.sh makes it).

    .venv/bin/python bench/memory_long_run.py [--spins N] [--tracemalloc]
"""
import argparse
import gc
import io
import os
import resource
import sys
import tempfile
import time
import tracemalloc
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path[:0] = [str(Path(os.environ.get("ZELVANE_BUILD_DIR", ROOT / "build"))),
                str(ROOT / "host")]

import matplotlib  # noqa: E402

matplotlib.use("Agg")

from zelvane_host.commands.play import PlaySettings, play  # noqa: E402
from zelvane_host.table.table import Table  # noqa: E402

MB = 1 << 20


def peak_rss():
    """Peak resident size of this process in bytes (Linux reports KiB)."""
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024


def current_rss():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def list_bytes(values):
    """A list and the objects it holds that are its own (not the interpreter's
    cached small ints)."""
    own = {id(v): v for v in values if not (isinstance(v, int) and -5 <= v <= 256)}
    return sys.getsizeof(values) + sum(sys.getsizeof(v) for v in own.values())


def end_after(spins):
    """The table's maxima drop once `spins` rounds are settled: the strategy's
    next loop test ends the run at its table limit."""
    original = Table.max_bets

    def max_bets(self):
        if self.ledger.settled > spins:
            return [0.01] * len(self.maxima)
        return original(self)

    Table.max_bets = max_bets


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--spins", type=int, default=10**6)
    parser.add_argument("--tracemalloc", action="store_true")
    args = parser.parse_args()
    end_after(args.spins)
    folder = tempfile.mkdtemp(prefix="zelvane-memory-")
    settings = PlaySettings(seed=7, bankroll=10**9, goal=10**9, max_loss=10**9, base_unit=0.01,
                            straight_max=10**6, quiet=True, no_window=True, data_dir=folder)
    kept = {}

    # The strategy's lists, read where the stand-in is handed them.
    from zelvane_host.services import graph
    update = graph.BalanceGraph.update

    def keep(self, strategy, spins, balances, stake):
        kept["spins"], kept["balances"] = spins, balances
        update(self, strategy, spins, balances, stake)

    graph.BalanceGraph.update = keep
    gc.collect()
    start_rss = current_rss()
    if args.tracemalloc:
        tracemalloc.start()
        start_traced = tracemalloc.get_traced_memory()[0]
    started = time.perf_counter()
    result = play(settings, io.StringIO(), progress_bar=False)
    seconds = time.perf_counter() - started
    traced_peak = tracemalloc.get_traced_memory()[1] - start_traced if args.tracemalloc else None
    if args.tracemalloc:
        tracemalloc.stop()
    rss = peak_rss() - start_rss
    # The strategy's result list holds the wheel's numbers (cached small ints),
    # 1300 drawn ones and the table's first 13 or 14 before them.
    results = sys.getsizeof([0] * (result.spins + 1314))
    strategy = list_bytes(kept["spins"]) + list_bytes(kept["balances"]) + results
    print(f"{result.spins:,} spins ({result.outcome}) in {seconds:.0f} s; "
          f"data folder {folder}")
    print(f"strategy's own lists:             {strategy / MB:8.1f} MB")
    print(f"peak resident size beyond start:  {rss / MB:8.1f} MB, "
          f"{(rss - strategy) / MB:.1f} MB beyond the strategy's lists")
    if traced_peak is not None:
        print(f"peak traced allocations:          {traced_peak / MB:8.1f} MB, "
              f"{(traced_peak - strategy) / MB:.1f} MB beyond the strategy's lists")


if __name__ == "__main__":
    main()
