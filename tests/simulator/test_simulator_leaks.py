"""Repeated calls leave no references behind."""

import gc
import random
import sys
import types
from decimal import Decimal

import pytest


def calls(zelvane):
    namespace = types.SimpleNamespace(randint=random.randint)
    yield "native", lambda: zelvane.Zelvane_Simulator(0.5, 200.0, 50.0, 100.0)
    yield "objects", lambda: zelvane.Zelvane_Simulator(Decimal("0.5"), Decimal(200),
                                                       Decimal(50), Decimal(100))
    yield "refused", lambda: pytest.raises(ValueError, zelvane.Zelvane_Simulator, 0, 10, 1, 5)
    yield "estimate", lambda: zelvane.Zelvane_Percentage(2, 500, 30, 400, "u", True)

    def replaced():
        saved, zelvane.random = zelvane.random, namespace
        try:
            zelvane.Zelvane_Simulator(1, 100, 10, 50)
        finally:
            zelvane.random = saved

    yield "replaced random", replaced


def test_no_growth(zelvane):
    for name, call in calls(zelvane):
        for _ in range(50):
            call()
        gc.collect()
        before = sys.getallocatedblocks()
        for _ in range(300):
            call()
        gc.collect()
        assert sys.getallocatedblocks() - before < 50, name
