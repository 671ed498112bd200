"""How long a live run takes at a table, one model for the forecast and
the report alike. A spin takes one round of the table (its betting window
and the spin); before its first bet the run reads the table's board and
waits out the round under way, so that a run of n spins takes n + 1
rounds, as the stand-in's clock measures it too."""

# Rounds a run spends before its first bet.
WATCHED_ROUNDS = 1


def run_seconds(spins: float, seconds_per_round: float) -> float:
    """The time a run of `spins` (a mean, maybe) takes at the table."""
    return (spins + WATCHED_ROUNDS) * seconds_per_round
