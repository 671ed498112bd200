"""The host seen by the strategy: one open table with its services. The
`Merovan` and `Live_Graph` modules hand every call to the session open at
the time (`with HostSession(...) as session:`)."""
import json
import os
from collections.abc import Callable
from dataclasses import dataclass, field
from datetime import datetime
from typing import Any, Literal

from ..table import chips
from .clock import RealClock, VirtualClock
from .graph import BalanceGraph, PlotNotes
from .mail import Delivery, SmtpSettings, compose, deliver
from .records import Records
from ..table.ledger import Round
from ..table.table import Table, TableSettings
from ..table.wheels import Wheel

MARKER_MODE = 0o644

# The sessions open now, the innermost last: the host's modules hand the
# strategy's calls to it, from whichever thread they come.
_open: list["HostSession"] = []


def current() -> "HostSession":
    if not _open:
        raise RuntimeError("no table is open: the host stand-in needs a session "
                           "(with zelvane_host.services.session.HostSession(...))")
    return _open[-1]


def format_time(seconds: float) -> str:
    whole = int(seconds)
    sign, whole = ("-", -whole) if whole < 0 else ("", whole)
    return f"{sign}{whole // 3600}:{whole % 3600 // 60:02d}:{whole % 60:02d}"


def _free_run_id(data_dir: str, stem: str) -> str:
    """The first of stem, stem-2, ... that no run has used, reserved by
    creating its marker in runs/ exclusively: runs started at once, in one
    process or several, never share an id. Runs from before the markers
    are known by their plot or transcript. A marker is a plain file (mode
    0644) of one line: the run's id, when it started and which process
    started it."""
    runs = os.path.join(data_dir, "runs")
    os.makedirs(runs, exist_ok=True)
    for n in range(1, 1000):
        run_id = stem if n == 1 else f"{stem}-{n}"
        earlier = (os.path.join(data_dir, "plots", run_id + ".png"),
                   os.path.join(data_dir, "transcripts", run_id + ".txt"))
        if any(os.path.exists(path) for path in earlier):
            continue
        try:
            fd = os.open(os.path.join(runs, run_id), os.O_CREAT | os.O_EXCL | os.O_WRONLY,
                         MARKER_MODE)
        except FileExistsError:
            continue
        try:
            if hasattr(os, "fchmod"):
                os.fchmod(fd, MARKER_MODE)  # whatever the umask
            os.write(fd, json.dumps({"run": run_id,
                                     "started": datetime.now().isoformat(timespec="seconds"),
                                     "pid": os.getpid()}).encode() + b"\n")
        finally:
            os.close(fd)
        return run_id
    raise FileExistsError(f"no free run name for {stem} in {data_dir}")


@dataclass
class HostSession:
    data_dir: str
    settings: TableSettings = field(default_factory=TableSettings)
    clock: VirtualClock | RealClock = field(default_factory=VirtualClock)
    smtp: SmtpSettings = field(default_factory=SmtpSettings)
    show_window: bool = False
    run_id: str = ""
    on_settle: Callable[[Round], None] | None = None
    # The run's settings as the user gave them, kept with its records.
    run_settings: dict[str, Any] | None = None
    # () -> graph.PlotNotes for the balance graph, or None: plain graph.
    plot_notes: Callable[[], PlotNotes] | None = None
    # Where the winning numbers come from (table.wheels); None: the seeded wheel.
    wheel: Wheel | None = None

    def __post_init__(self) -> None:
        self.data_dir = os.path.abspath(self.data_dir)
        stem = self.run_id or f"{datetime.now():%Y%m%d-%H%M%S}-seed{self.settings.seed}"
        self.run_id = _free_run_id(self.data_dir, stem)
        self.table = Table(self.settings, self.clock, self._settled, wheel=self.wheel)
        ledger = self.table.ledger
        self.records = Records(self.data_dir, self.run_id, seed=self.settings.seed,
                               settings=self.run_settings,
                               table=lambda: (ledger.balance, ledger.refused))
        self.graphs: list[BalanceGraph] = []
        self.deliveries: list[Delivery] = []
        self.muted = False
        self.spoken = 0

    def __enter__(self) -> "HostSession":
        _open.append(self)
        return self

    def __exit__(self, *exc: object) -> Literal[False]:
        # By identity: sessions closed out of order leave the others open.
        del _open[max(i for i, s in enumerate(_open) if s is self)]
        return False

    def _settled(self, record: Round) -> None:
        if self.on_settle:
            self.on_settle(record)

    def _check(self, casino: object, table: object, currency: object = None) -> None:
        s = self.settings
        if casino != s.casino or table != s.table:
            raise ValueError(f"no table {table!r} open at {casino!r} "
                             f"(open: {s.table!r} at {s.casino!r})")
        if currency is not None and currency != s.currency:
            raise ValueError(f"the table plays in {s.currency}, not {currency!r}")

    @property
    def plot_path(self) -> str:
        return os.path.join(self.data_dir, "plots", self.run_id + ".png")

    @property
    def outbox(self) -> str:
        return os.path.join(self.data_dir, "outbox")

    # Table state.

    def is_light(self, casino: str, table: str) -> bool:
        self._check(casino, table)
        return False

    def mute(self, casino: str, table: str) -> None:
        self._check(casino, table)
        self.muted = True

    def speak_message(self) -> None:
        self.spoken += 1

    def max_bets(self, casino: str, table: str) -> list[int | float]:
        self._check(casino, table)
        return self.table.max_bets()

    def can_I_bet(self, casino: str, table: str) -> bool:
        self._check(casino, table)
        return self.table.can_bet()

    def bet_time_closed(self, casino: str, table: str) -> bool:
        self._check(casino, table)
        return self.table.betting_closed()

    def result_check(self, casino: str, table: str, i: int) -> int:
        self._check(casino, table)
        return self.table.result(i)

    # Chips.

    def find_best_combination(self, casino: str, table: str, currency: str, amount: object,
                              version: object) -> dict[int | float, int]:
        self._check(casino, table, currency)
        return chips.find_best_combination(amount)

    def optimize_bet_placement(self, casino: str, table: str, currency: str, count: int,
                               total: object,
                               version: object) -> str | tuple[list[int | float], list[int]]:
        self._check(casino, table, currency)
        return chips.optimize_bet_placement(count, total)

    def click_at_base_unit(self, casino: str, table: str, currency: str, chip: object,
                           balance: object, initial_balance: object, version: object) -> None:
        self._check(casino, table, currency)
        self.table.select_chip(chip)

    def click_on_square(self, casino: str, table: str, smallest: int) -> None:
        self._check(casino, table)
        self.table.click_corner(smallest)

    def click_on_cheval(self, casino: str, table: str, first: int, second: int) -> None:
        self._check(casino, table)
        self.table.click_split(first, second)

    def click_at_repeat(self, casino: str, table: str, initial_balance: object,
                        version: object) -> None:
        self._check(casino, table)
        self.table.repeat()

    def click_at_double(self, casino: str, table: str, initial_balance: object,
                        version: object) -> None:
        self._check(casino, table)
        self.table.double()

    def get_base_units(self, casino: str, table: str, currency: str) -> list[float]:
        self._check(casino, table, currency)
        return list(self.settings.base_units)

    # Reports.

    def save_balance(self, values: Any) -> None:
        self.records.save_balance(values)

    def save_data(self, record: Any) -> None:
        self.records.save_data(record)

    def send_email(self, casino: str, table: str, to_addr: str, result: str, currency: str,
                   base_unit: Any, initial_balance: Any, balance: Any, goal: Any,
                   total_time: str, strategy: str, *, from_addr: str) -> None:
        ledger = self.table.ledger
        message = compose(casino, table, to_addr, result, currency, base_unit, initial_balance,
                          balance, goal, total_time, strategy, from_addr,
                          table_balance=ledger.balance, refused=ledger.refused)
        delivery = deliver(message, self.smtp, self.outbox, self.run_id)
        self.deliveries.append(delivery)

    def live_graph(self, title: str, strategy: str, icon: str,
                   start_balance: float) -> BalanceGraph:
        graph = BalanceGraph(title, strategy, icon, start_balance, self.plot_path,
                             self.show_window, notes=lambda: self.plot_notes and self.plot_notes())
        self.graphs.append(graph)
        return graph
