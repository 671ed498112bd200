"""Long series kept in bounded memory for a plot: a path thinned to buckets
that keep its every rise and fall, and markers sampled at an even step."""
from typing import Any


class Thinned:
    """A path of (x, y) points, fed in order, kept in at most `capacity`
    buckets of equal width (in points). Each bucket keeps its first, lowest,
    highest and last point, so that a line through them reaches every
    extreme; a `flag` given with a point is kept per bucket (any point).
    When the buckets are full, neighbours merge and the width doubles."""

    def __init__(self, capacity: int = 2048) -> None:
        if capacity < 2:
            raise ValueError("a thinned path needs room for two buckets")
        self.capacity = capacity
        self.width = 1
        self.count = 0
        # [index, first, low, high, last, flag]; a point is (x, y)
        self.buckets: list[list[Any]] = []

    def add(self, x: float, y: float, flag: bool = False) -> None:
        index = self.count // self.width
        self.count += 1
        point = (x, y)
        if self.buckets and self.buckets[-1][0] == index:
            bucket = self.buckets[-1]
            if y < bucket[2][1]:
                bucket[2] = point
            if y > bucket[3][1]:
                bucket[3] = point
            bucket[4] = point
            bucket[5] = bucket[5] or flag
            return
        self.buckets.append([index, point, point, point, point, flag])
        if len(self.buckets) > self.capacity:
            self._merge()

    def _merge(self) -> None:
        merged: list[list[Any]] = []
        for bucket in self.buckets:
            index = bucket[0] // 2
            if merged and merged[-1][0] == index:
                into = merged[-1]
                into[2] = min(into[2], bucket[2], key=lambda p: p[1])
                into[3] = max(into[3], bucket[3], key=lambda p: p[1])
                into[4] = bucket[4]
                into[5] = into[5] or bucket[5]
            else:
                merged.append([index, *bucket[1:]])
        self.buckets = merged
        self.width *= 2

    def points(self) -> list[tuple[float, float, bool]]:
        """[(x, y, flag), ...] in order of x: each bucket's distinct points."""
        out: list[tuple[float, float, bool]] = []
        for _, first, low, high, last, flag in self.buckets:
            for x, y in sorted({first, low, high, last}):
                out.append((x, y, flag))
        return out

    def __len__(self) -> int:
        return self.count


class Sample:
    """Every `step`-th item of a stream, at most `capacity` of them: when
    full, every other one kept is dropped and the step doubles."""

    def __init__(self, capacity: int = 400) -> None:
        self.capacity = capacity
        self.step = 1
        self.seen = 0
        self.items: list[Any] = []

    def add(self, item: Any) -> None:
        if self.seen % self.step == 0:
            self.items.append(item)
            if len(self.items) > self.capacity:
                self.items = self.items[::2]
                self.step *= 2
        self.seen += 1

    def __len__(self) -> int:
        return self.seen
