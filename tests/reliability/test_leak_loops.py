"""Every entry point called thousands of times, valid calls and each kind of
error: the interpreter's allocated-block count and the memory tracemalloc
sees must not grow."""

import gc
import os
import sys
import tracemalloc

import pytest

import figures
from entry_points import ENTRY_POINTS

# Scales every entry point's rounds (the sanitizer run may lower it).
SCALE = float(os.environ.get("ZELVANE_LEAK_SCALE", "1"))
# Caches that fill once (interned names, free lists, the traceback of the
# last error) are left behind by a first window of calls; a leak of one
# object per call over the measured window would be hundreds of blocks.
SLACK_BLOCKS = 64
SLACK_BYTES = 16 * 1024
# With PYTHONMALLOC=malloc (the sanitizer run) the interpreter counts no
# blocks; tracemalloc still sees every allocation.
COUNTS_BLOCKS = sys.getallocatedblocks() > 0


def repeat(calls, times):
    for _ in range(times):
        for label, call, error in calls:
            if error is None:
                call()
                continue
            try:
                call()
            except error:
                pass
            else:
                raise AssertionError(f"{label}: expected {error.__name__}")


def window(calls, rounds, measure):
    """What `measure` gains over `rounds` rounds of the calls, after as many
    rounds to fill every cache that fills once (some grow for a thousand
    rounds under the sanitizer's allocator): a leak grows in both windows,
    a cache only in the first."""
    repeat(calls, rounds)
    gc.collect()
    before = measure()
    repeat(calls, rounds)
    gc.collect()
    return measure() - before


def growth(calls, rounds):
    """Blocks and traced bytes gained over `rounds` rounds of the calls."""
    blocks = window(calls, rounds, sys.getallocatedblocks)
    tracemalloc.start()
    try:
        traced = window(calls, rounds, lambda: tracemalloc.get_traced_memory()[0])
    finally:
        tracemalloc.stop()
    return blocks, traced


@pytest.mark.parametrize("entry", ENTRY_POINTS, ids=lambda e: e.name)
def test_leak_loop_is_steady(ctx, entry):
    calls = entry.calls(ctx)
    rounds = max(1, int(entry.rounds * SCALE))
    blocks, traced = growth(calls, rounds)
    figures.leak_growth[entry.name] = {
        "calls": rounds * len(calls), "kinds of call": len(calls),
        "blocks": blocks if COUNTS_BLOCKS else None, "traced bytes": traced,
    }
    assert blocks <= SLACK_BLOCKS, f"{blocks} blocks more after {rounds} rounds"
    assert traced <= SLACK_BYTES, f"{traced} bytes more after {rounds} rounds"
