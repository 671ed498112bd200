"""95 % intervals for counts and means."""
import math
from dataclasses import dataclass

Z95 = 1.959963984540054  # the normal quantile of 0.975


EXACT = "exact"
SAMPLED = "sampled"


@dataclass(frozen=True)
class Interval:
    """A figure and its 95 % interval; a sampled one knows its runs, an
    exact one is its own interval."""
    value: float
    low: float
    high: float
    runs: int | None = None   # the sampled runs it comes from; None: exact

    @property
    def method(self) -> str:
        return EXACT if self.runs is None else SAMPLED


def wilson(successes: int, trials: int, z: float = Z95) -> Interval:
    """A share with its Wilson score interval, which stays inside 0 to 1 and
    is sound at 0 or all successes."""
    if trials <= 0:
        raise ValueError("an interval needs at least one trial")
    p = successes / trials
    centre = (p + z * z / (2 * trials)) / (1 + z * z / trials)
    half = z * math.sqrt(p * (1 - p) / trials + z * z / (4 * trials * trials)) / (
        1 + z * z / trials)
    low = 0.0 if successes == 0 else max(0.0, centre - half)
    high = 1.0 if successes == trials else min(1.0, centre + half)
    return Interval(p, low, high, trials)


def mean(total: float, total_of_squares: float, count: int, z: float = Z95) -> Interval:
    """A mean with its normal interval, from the sum and the sum of squares."""
    if count <= 0:
        raise ValueError("an interval needs at least one value")
    m = total / count
    if count == 1:
        return Interval(m, m, m, count)
    variance = max(0.0, (total_of_squares - count * m * m) / (count - 1))
    half = z * math.sqrt(variance / count)
    return Interval(m, m - half, m + half, count)
