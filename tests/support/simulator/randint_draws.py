"""The probe's draws beside randint(0, 36)'s, from one generator state."""
import random


def draws_and_randint(probe, n):
    """(the probe's n draws, the state they leave) and the same of
    randint(0, 36) from the state the generator had; it is left with the latter."""
    start = random.getstate()
    got = probe.draws(random.randint, n), random.getstate()
    random.setstate(start)
    want = [random.randint(0, 36) for _ in range(n)], random.getstate()
    return got, want
