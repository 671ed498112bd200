"""What the command keeps of a live run's settled spins, in memory that does
not grow with them: the two books' differences summed by cause, and the
thinned series its plot draws (the table's balance, the positions covered,
the hits)."""
from decimal import Decimal

from ..table.money import to_money
from ..utils.thinning import Sample, Thinned
from .differences import Spin, explain
from .levels import positions_covered

ZERO = Decimal("0.00")


class RunTrace:
    def __init__(self, bankroll: object, coverage: int) -> None:
        self.coverage = coverage
        self.bankroll = to_money(bankroll)
        self.previous = self.bankroll
        self.spins = 0
        # cause -> (spins, amount), in order of first sight
        self.causes: dict[str, tuple[int, Decimal]] = {}
        self.traced = ZERO      # the differences' sum
        self.differ = False     # the balances of the two books differed after some spin
        self.table = Thinned()  # (spin, the table's balance), flagged where it differs
        self.table.add(0, float(self.bankroll))
        self.positions = Thinned()  # (spin, positions covered at its level)
        self.hits = Sample()        # (spin, the strategy's balance after it)

    def add(self, spin: Spin, table_balance: Decimal) -> None:
        """One settled spin (differences.Spin) and the table's balance after it."""
        self.spins += 1
        n = self.spins
        for difference in explain(spin, n, self.previous, self.coverage):
            spins, total = self.causes.get(difference.cause, (0, ZERO))
            self.causes[difference.cause] = (spins + 1, total + difference.amount)
            self.traced += difference.amount
        if spin.balance - self.previous + spin.stake > 0:
            self.hits.add((n, float(spin.balance)))
        differs = table_balance != spin.balance
        self.differ = self.differ or differs
        self.table.add(n, float(table_balance), differs)
        self.positions.add(n, positions_covered(spin.level, self.coverage))
        self.previous = spin.balance
