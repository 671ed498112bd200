"""What a level of the live progression covers, read from the level table:
its corners and its splits at the run's coverage."""
from . import rules


def positions_covered(level: int, coverage: int) -> int:
    """Corners and splits on the layout at `level`."""
    row = rules.level(level)
    return row.corners + row.splits[rules.coverage_column(coverage)]


def most_positions(coverage: int) -> int:
    return positions_covered(len(rules.LEVELS), coverage)
