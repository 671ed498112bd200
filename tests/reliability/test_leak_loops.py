"""Every entry point called thousands of times, valid calls and each kind of
error: the interpreter's allocated-block count and the memory tracemalloc
sees must not grow."""

import gc
import os
import sys
import tracemalloc

import pytest

from support.reliability import figures
from support.reliability.entry_points import ENTRY_POINTS

# Scales every entry point's rounds (the sanitizer run may lower it).
SCALE = float(os.environ.get("ZELVANE_LEAK_SCALE", "1"))
# What a steady window of calls may gain, far below the hundreds of blocks
# that one leaked object per call would add.
SLACK_BLOCKS = 32
SLACK_BYTES = 8 * 1024
MAX_WINDOWS = 12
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


def steady(calls, rounds, measure, slack):
    """What `measure` gains over `rounds` rounds of the calls once it is
    steady: windows of `rounds` rounds are run until one gains no more than
    `slack`, at most MAX_WINDOWS of them. Caches that fill once, or fill ever
    more slowly up to a bound (some do for a thousand rounds under the
    sanitizer's allocator), settle; a leak of one object per call gains
    `rounds` or more in every window. Returns the last window's gain and
    the number of windows run."""
    repeat(calls, 10)
    for windows in range(1, MAX_WINDOWS + 1):  # noqa: B007 - returned: how many it took
        gc.collect()
        before = measure()
        repeat(calls, rounds)
        gc.collect()
        gained = measure() - before
        if gained <= slack:
            break
    return gained, windows


def growth(calls, rounds):
    """Blocks and traced bytes gained over `rounds` rounds once steady."""
    blocks = steady(calls, rounds, sys.getallocatedblocks, SLACK_BLOCKS)
    tracemalloc.start()
    try:
        traced = steady(calls, rounds, lambda: tracemalloc.get_traced_memory()[0], SLACK_BYTES)
    finally:
        tracemalloc.stop()
    return blocks, traced


@pytest.mark.parametrize("entry", ENTRY_POINTS, ids=lambda e: e.name)
def test_leak_loop_is_steady(ctx, entry):
    calls = entry.calls(ctx)
    rounds = max(1, int(entry.rounds * SCALE))
    (blocks, block_windows), (traced, traced_windows) = growth(calls, rounds)
    figures.leak_growth[entry.name] = {
        "calls per window": rounds * len(calls), "kinds of call": len(calls),
        "blocks": blocks if COUNTS_BLOCKS else None, "traced bytes": traced,
        "windows": max(block_windows, traced_windows),
    }
    assert blocks <= SLACK_BLOCKS, f"{blocks} blocks more after {rounds} rounds"
    assert traced <= SLACK_BYTES, f"{traced} bytes more after {rounds} rounds"
