"""The native round(x, 2) against the interpreter's, to the last bit."""

import math
import struct

import pytest
from hypothesis import example, given, strategies as st


def bits(x):
    return struct.pack("<d", x)


def assert_same(probe, x):
    want = round(x, 2)
    got = probe.round2(x)
    if math.isnan(want):
        assert math.isnan(got)
    else:
        assert bits(got) == bits(want), (x, got, want)


HARD = [
    2.675, 0.125, 0.375, 1.005, 100.005, 0.285, 1.115, 4.35, 0.015, 0.025, 0.005, 0.0049999999,
    -2.675, -0.125, -1.005, -100.005, -0.001, -0.004, -0.005, -0.0, 0.0, 0.01, -0.01,
    2.0**53, 2.0**53 - 1, 2.0**52 + 0.5, 2.0**46, 2.0**46 - 2.0**-7, 2.0**46 + 2.0**-6,
    2.0**45 + 0.005, 2.0**45 + 2.0**-7, 2.0**45 - 2.0**-8, 90071992547409.91, 1e15 + 0.125,
    5e-324, -5e-324, 2.2250738585072014e-308, 1e-300, 0.0078125, 1.7976931348623157e308,
    -1.7976931348623157e308, math.inf, -math.inf, math.nan, 1e22, 123456789.125, 0.995,
]


@pytest.mark.parametrize("x", HARD)
def test_hard_cases(probe, x):
    assert_same(probe, x)


@given(st.floats(allow_nan=True, allow_infinity=True))
def test_any_double(probe, x):
    assert_same(probe, x)


@given(st.integers(-10**15, 10**15), st.sampled_from([0.5, 0.49999, 0.50001, 0.0, 0.25]))
@example(267, 0.5)
def test_near_halfway_between_cents(probe, cents, offset):
    assert_same(probe, (cents + offset) / 100)
    assert_same(probe, math.nextafter((cents + offset) / 100, math.inf))
    assert_same(probe, math.nextafter((cents + offset) / 100, -math.inf))
