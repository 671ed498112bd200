"""The strategy's own output during a run: written to a transcript file as
it comes, and read line by line so that each settled spin can be shown as
one line and added to the run's trace. Nothing of a spin is kept here once
it is told: a long run's memory does not grow with its spins."""
import io
from decimal import Decimal
from typing import TYPE_CHECKING, TextIO

from ..analysis.differences import Spin
from ..analysis.trace import RunTrace
from ..table.money import to_money
from ..utils.progress import BalanceBar
from ..utils.wording import amount

if TYPE_CHECKING:
    from .session import HostSession

BALANCE = "Balance after result check is "
STAKE = "The next bet amount is "
LEVEL = "The next level is "


class Transcript(io.TextIOBase):
    def __init__(self, path: str, session: "HostSession", out: TextIO, level: int, stake: float,
                 coverage: int, echo: bool = False, spin_lines: bool = True,
                 progress: BalanceBar | None = None) -> None:
        self.path = path
        self.session = session
        self.out = out
        self.echo = echo
        self.spin_lines = spin_lines
        self.progress = progress
        self.level = level
        self.balance: Decimal | None = None
        self.stake = to_money(stake)  # the stake of the spin under way
        self.announced = self.stake
        self.trace = RunTrace(session.settings.balance, coverage)
        # Open for the run, closed when it ends (__exit__).
        self._file = open(path, "a", encoding="utf-8")  # noqa: SIM115
        self._pending = ""
        self._seen_rounds = 0
        self._seen_refusals = 0

    @property
    def spins(self) -> int:
        """Spins settled so far."""
        return self.trace.spins

    def writable(self) -> bool:
        return True

    def write(self, text: str) -> int:
        self._file.write(text)
        if self.echo:
            self.out.write(text)
        self._pending += text
        *lines, self._pending = self._pending.split("\n")
        for line in lines:
            self._read(line)
        return len(text)

    def flush(self) -> None:
        if not self._file.closed:
            self._file.flush()
        if self.echo:
            self.out.flush()

    def close(self) -> None:
        super().close()
        self._file.close()

    def _read(self, line: str) -> None:
        if line.startswith(BALANCE):
            self.balance = to_money(float(line[len(BALANCE):]))
        elif line.startswith(STAKE):
            self.announced = to_money(float(line[len(STAKE):]))
        elif line.startswith(LEVEL):
            self._spin_settled(int(line[len(LEVEL):]))

    def _spin_settled(self, level: int) -> None:
        ledger = self.session.table.ledger
        rounds, refusals = ledger.since(self._seen_rounds, self._seen_refusals)
        self._seen_rounds, self._seen_refusals = ledger.settled, ledger.refused
        if self.balance is None:
            raise ValueError("the strategy named its next level before its balance")
        spin = Spin(rounds, self.balance, self.stake, self.level, refusals)
        self.trace.add(spin, ledger.balance)
        self.level, self.stake = level, self.announced
        if self.progress:
            self.progress.advance(1, self.balance)
        if self.spin_lines:
            self.out.write(self._spin_line(self.spins, spin, level) + "\n")
            self.out.flush()

    def _spin_line(self, n: int, spin: Spin, after: int) -> str:
        table = self.session.table.ledger.balance
        played = spin.rounds[-1] if spin.rounds else None
        if played is None:
            head = f"spin {n:>4}  no result read"
        else:
            head = (f"spin {n:>4}  number {played.number:>2}  level {spin.level:>2} -> {after:<2}  "
                    f"staked {amount(played.staked):>8}  returned {amount(played.returned):>8}")
        return (f"{head}  table {amount(table):>9}  strategy {amount(spin.balance):>9}  "
                f"next stake {amount(self.stake)}")
