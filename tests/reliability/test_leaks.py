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

ITERATIONS = int(os.environ.get("ZELVANE_LEAK_ITERATIONS", "3000"))
# Caches that fill once (interned names, free lists, the traceback of the
# last error) stay well below one block per call; a leak of one object per
# call over the loop would be ITERATIONS blocks.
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


def growth(calls):
    """Blocks and traced bytes gained over ITERATIONS rounds of the calls."""
    repeat(calls, 100)  # fills what fills once
    gc.collect()
    blocks = sys.getallocatedblocks()
    repeat(calls, ITERATIONS)
    gc.collect()
    blocks = sys.getallocatedblocks() - blocks

    tracemalloc.start()
    try:
        repeat(calls, 100)
        gc.collect()
        traced = tracemalloc.get_traced_memory()[0]
        repeat(calls, ITERATIONS)
        gc.collect()
        traced = tracemalloc.get_traced_memory()[0] - traced
    finally:
        tracemalloc.stop()
    return blocks, traced


@pytest.mark.parametrize("entry", ENTRY_POINTS, ids=lambda e: e.name)
def test_leak_loop_is_steady(ctx, entry):
    calls = entry.calls(ctx)
    blocks, traced = growth(calls)
    figures.leak_growth[entry.name] = {
        "calls": ITERATIONS * len(calls), "kinds of call": len(calls),
        "blocks": blocks if COUNTS_BLOCKS else None, "traced bytes": traced,
    }
    assert blocks <= SLACK_BLOCKS, f"{blocks} blocks more after {ITERATIONS} rounds"
    assert traced <= SLACK_BYTES, f"{traced} bytes more after {ITERATIONS} rounds"
