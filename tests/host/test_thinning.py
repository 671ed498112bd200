"""Long series kept in bounded memory: the thinned path keeps its every
extreme, its ends and its flags; the sample keeps an even step."""
import random

import pytest

from zelvane_host.utils.thinning import Sample, Thinned


@pytest.mark.parametrize("n, capacity", [(1, 4), (10, 4), (1000, 16), (100_003, 64)])
def test_a_thinned_path_keeps_ends_extremes_and_flags(n, capacity):
    rng = random.Random(n)
    ys = [rng.gauss(0, 1) for _ in range(n)]
    flagged = {rng.randrange(n) for _ in range(3)}
    path = Thinned(capacity)
    for x, y in enumerate(ys):
        path.add(x, y, x in flagged)
    points = path.points()
    assert len(path.buckets) <= capacity and len(points) <= 4 * capacity
    xs = [p[0] for p in points]
    assert xs == sorted(set(xs)) and xs[0] == 0 and xs[-1] == n - 1
    assert all(ys[x] == y for x, y, _ in points)
    assert min(p[1] for p in points) == min(ys) and max(p[1] for p in points) == max(ys)
    # Every flagged point lies in a flagged bucket: some flagged point has
    # its bucket's width of it.
    width = path.width
    assert all(any(flag and abs(x - f) < 2 * width for x, _, flag in points) for f in flagged)
    assert len(path) == n


@pytest.mark.parametrize("n, capacity", [(5, 10), (1000, 10), (12_345, 400)])
def test_a_sample_keeps_an_even_step(n, capacity):
    sample = Sample(capacity)
    for item in range(n):
        sample.add(item)
    assert len(sample.items) <= capacity and len(sample) == n
    assert sample.items == list(range(0, n, sample.step))
