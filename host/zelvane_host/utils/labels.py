"""Point labels on a plot that stay readable: the same text at points that
lie together is written once."""
from collections.abc import Iterable

Label = tuple[str, float, float]


def merge_close(labels: Iterable[Label], x_span: float, y_span: float,
                reach: float = 0.02) -> list[Label]:
    """`labels`: (text, x, y). Those of one text whose points lie within
    `reach` of the axes' spans of one already kept are left out, so that
    coinciding points do not print their label over one another."""
    kept: list[Label] = []
    for text, x, y in labels:
        if not any(text == t and abs(x - kx) <= reach * x_span and abs(y - ky) <= reach * y_span
                   for t, kx, ky in kept):
            kept.append((text, x, y))
    return kept
