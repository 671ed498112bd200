"""Native spins against randint(0, 36) of the interpreter's generator: the
same values and the same generator state afterwards."""

import random

import pytest

from support.simulator.randint_draws import draws_and_randint


@pytest.mark.parametrize("seed, skip, n", [
    (0, 0, 0), (1, 0, 1), (2, 0, 5000),
    (3, 623, 3),     # the block ends after one more word
    (4, 624, 400),   # the next word needs a twist
    (5, 300, 1200),  # across two twists
])
def test_draws_match_randint(probe, seed, skip, n):
    random.seed(seed)
    for _ in range(skip):
        random.getrandbits(32)
    got, want = draws_and_randint(probe, n)
    assert got == want
    got_state = got[1]
    assert random.random() == (random.setstate(got_state) or random.random())


def test_other_generators_and_the_transfer(probe):
    mine = random.Random(42)
    twin = random.Random(42)
    assert probe.draws(mine.randint, 777) == [twin.randint(0, 36) for _ in range(777)]
    assert mine.getstate() == twin.getstate()
    # CPython 3.12 keeps the state where the direct transfer expects it.
    assert probe.transfer_is_direct()


@pytest.mark.parametrize("randint", [
    lambda a, b: 0,
    random.SystemRandom().randint,
    random.Random.randint,  # unbound
])
def test_only_the_original_method_is_recognised(probe, randint):
    with pytest.raises(ValueError, match="not the interpreter's randint"):
        probe.draws(randint, 1)
