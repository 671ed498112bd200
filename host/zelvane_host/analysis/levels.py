"""What a level of the live progression covers: one corner more per level
up to six, then one split more per level up to the coverage's splits;
from there on the layout no longer grows."""

# Splits at the end, by the number coverage (six corners cover 24 numbers).
SPLITS = {26: 1, 28: 2, 30: 3}
CORNERS = 6


def positions_covered(level, coverage):
    """Corners and splits on the layout at `level`."""
    return min(level, CORNERS) + max(0, min(level - CORNERS, SPLITS[coverage]))


def most_positions(coverage):
    return CORNERS + SPLITS[coverage]
