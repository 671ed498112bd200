"""The host's records in the data folder. Files only ever grow: each run
appends, and nothing an earlier run wrote is rewritten.

- records.csv: one row per run, the strategy's nine values as it hands
  them, between the run id and the figures a user looks for beside them
  (seed, spins, max loss, starting corners, coverage, the table's final
  balance and the chips it refused). Those columns came later and stand at
  the end, each new one after the last, so that a file begun before them
  keeps its header and its rows line up under it. The stand-in's own
  amounts are written in one style: two decimals, no separators.
- balances.jsonl: one JSON object per run with named fields: run id, seed,
  settings, outcome, spins and the balance path. Files begun earlier hold
  two lines per run ({"run", "saved_at", "values"}: spin counts, then
  balances); `read_runs` reads both.

A write cut short (a full disk, a file-size limit, Ctrl-C) can leave a last
line without its line feed. The next run ends that line before its own, so
its record always stands on a line of its own; the readers skip such cut
lines, count them and say so (RecordsWarning)."""
import csv
import io
import itertools
import json
import os
import sys
import warnings
from collections import namedtuple
from collections.abc import Callable, Iterable, Iterator, Sequence
from datetime import datetime
from decimal import Decimal
from typing import Any

from ..table.money import to_money, to_number
from ..utils.paths import shown

# A run's record as the strategy hands it, read by its fields' names.
Record = namedtuple("Record", ("date", "casino", "strategy", "base_unit", "initial_balance",
                               "goal", "final_balance", "result", "total_time"))
RECORD_FIELDS = Record._fields
ADDED_FIELDS = ("seed", "spins", "max_loss", "starting_corners", "coverage", "table_balance",
                "refused_chips", "stop")
COLUMNS = ("run",) + RECORD_FIELDS + ADDED_FIELDS


def _lock(fd: int) -> None:
    if sys.platform == "win32":
        import msvcrt
        msvcrt.locking(fd, msvcrt.LK_LOCK, 1)
    else:
        import fcntl
        fcntl.flock(fd, fcntl.LOCK_EX)


def _append(path: str, chunks: Iterable[str], header: str = "") -> None:
    # In append mode and under the file's lock: runs writing at once never
    # mix their lines, and only the first writes the header of an empty
    # file. The text comes in chunks, so that a long run's balance path is
    # never held whole as one string. An interrupted run can cut its own
    # last line short but never touches what is already there; the next
    # run ends that line first.
    fd = os.open(path, os.O_RDWR | os.O_APPEND | os.O_CREAT | getattr(os, "O_BINARY", 0), 0o666)
    try:
        _lock(fd)
        size = os.fstat(fd).st_size
        if header and size == 0:
            _write(fd, header)
        elif size and _last_byte(fd, size) != b"\n":
            # A lone line feed: a CSV row ends in CR LF, so the row stays
            # told apart as cut, and one cut just after its CR is whole.
            _write(fd, "\n")
        pending: list[str] = []
        for chunk in chunks:
            pending.append(chunk)
            if len(pending) >= CHUNKS_PER_WRITE:
                _write(fd, "".join(pending))
                pending = []
        _write(fd, "".join(pending))
        os.fsync(fd)
    finally:
        os.close(fd)  # which also lets go of the lock


CHUNKS_PER_WRITE = 4096


def _last_byte(fd: int, size: int) -> bytes:
    os.lseek(fd, size - 1, os.SEEK_SET)  # appends still go to the end
    return os.read(fd, 1)


def _write(fd: int, text: str) -> None:
    data = memoryview(text.encode("utf-8"))
    while data:
        data = data[os.write(fd, data):]


def _csv_row(values: Iterable[object]) -> str:
    out = io.StringIO()
    csv.writer(out).writerow(values)
    return out.getvalue()


def csv_money(value: object) -> str:
    """The stand-in's amounts in records.csv: 250.00; none: empty."""
    return "" if value is None else f"{to_money(value):.2f}"


class Records:
    """`settings`: the run's settings as the user gave them (a dict), kept
    with its balances; `max_loss`, `starting_corners` and `coverage` among
    them fill those columns. `table`: () -> (the table's balance, the chips
    it refused), asked when the record is saved; None leaves them empty.
    `ending`: (the final balance) -> the sentence naming what ended the
    run, asked likewise."""

    def __init__(self, folder: str, run_id: str, seed: int | None = None,
                 settings: dict[str, Any] | None = None,
                 table: Callable[[], tuple[Decimal, int]] | None = None,
                 ending: Callable[[float], str | None] | None = None) -> None:
        self.folder = folder
        self.run_id = run_id
        self.seed = seed
        self.settings = dict(settings or {})
        self.table = table
        self.ending = ending
        os.makedirs(folder, exist_ok=True)
        self.balances_path = os.path.join(folder, "balances.jsonl")
        self.records_path = os.path.join(folder, "records.csv")
        self.saved_balances: list[Any] = []
        self.saved_records: list[list[Any]] = []

    def save_balance(self, values: Any) -> None:
        # The run hands its spin counts, then its balances, at its end; they
        # are written with its record, as one line. Kept as handed, not
        # copied: the strategy changes them no more.
        self.saved_balances.append(values)

    def last_record(self) -> Any:
        """The run's record, or None before the strategy saved one."""
        return Record._make(self.saved_records[-1]) if self.saved_records else None

    def spins(self) -> int:
        counts = self.saved_balances[0] if self.saved_balances else []
        return counts[-1] if counts else 0

    def save_data(self, record: Iterable[Any]) -> None:
        values = list(record)
        if len(values) != len(RECORD_FIELDS):
            raise ValueError(f"a run record has {len(RECORD_FIELDS)} values, not {len(values)}")
        self.saved_records.append(values)
        table_balance, refused = self.table() if self.table else (None, None)
        stop = self.ending(Record._make(values).final_balance) if self.ending else None
        line = self._balances_line(values, table_balance, refused, stop)
        _append(self.balances_path, itertools.chain(json.JSONEncoder().iterencode(line), "\n"))
        settings = self.settings
        _append(self.records_path, [_csv_row([self.run_id] + values + [
            self.seed, self.spins(), csv_money(settings.get("max_loss")),
            settings.get("starting_corners"), settings.get("coverage"), csv_money(table_balance),
            refused, stop])], header=_csv_row(COLUMNS))

    def _balances_line(self, record: Sequence[Any], table_balance: Decimal | None,
                       refused: int | None, stop: str | None) -> dict[str, Any]:
        lists = self.saved_balances
        path = ({"spins": lists[0], "balances": lists[1]} if len(lists) == 2
                else {"lists": lists})
        return {"run": self.run_id, "saved_at": datetime.now().isoformat(timespec="seconds"),
                "seed": self.seed, "settings": self.settings,
                "outcome": Record._make(record).result, "spins": self.spins(),
                "final_balance": Record._make(record).final_balance,
                "table_balance": None if table_balance is None else to_number(table_balance),
                "refused_chips": refused, "stop": stop, "path": path}


class RecordsWarning(UserWarning):
    """Lines of a records file that a write cut short were skipped."""


class Read[T](list[T]):
    """A reader's records, in file order; `cut`: the lines it skipped."""

    def __init__(self, items: Iterable[T], cut: int) -> None:
        super().__init__(items)
        self.cut = cut


def _lines(path: str) -> Iterator[bytes]:
    """The file's lines as bytes, each with its line feed; the last may
    have none."""
    with open(path, "rb") as f:
        yield from f


def _told_cut(path: str, cut: int) -> None:
    if cut:
        warnings.warn(RecordsWarning(
            f"{shown(path)}: {cut} line{'s' if cut > 1 else ''} cut short by an "
            f"interrupted write skipped"), stacklevel=3)


def read_records(path: str) -> Read[dict[str, str | None]]:
    """Every whole row of records.csv as a dict of COLUMNS; a column the
    row's file had not yet is None. A row is whole when it ends as the
    writer ends every row, in CR LF: one cut short has no line end, or the
    lone line feed of the run that came next."""
    rows: list[dict[str, str | None]] = []
    cut, last = 0, [b""]

    def text_lines() -> Iterator[str]:
        for line in _lines(path):
            last[0] = line
            # A cut row may end inside a character: it is skipped anyway.
            yield line.decode("utf-8", "strict" if line.endswith(b"\r\n") else "replace")

    # The first row is the header, even cut: a later run writes none.
    for n, row in enumerate(csv.reader(text_lines())):
        if not last[0].endswith(b"\r\n"):
            cut += 1
        elif n:
            padded: list[str | None] = [*row, *[None] * (len(COLUMNS) - len(row))]
            rows.append(dict(zip(COLUMNS, padded)))
    _told_cut(path, cut)
    return Read(rows, cut)


def read_runs(path: str) -> Read[dict[str, Any]]:
    """Every run of balances.jsonl in the form written now; the two lines of
    a run from an older file become one, its missing fields None. A line
    that does not hold a whole JSON object is one a write cut short."""
    runs: list[dict[str, Any]] = []
    older: dict[str, dict[str, Any]] = {}
    cut = 0
    for line in _lines(path):
        try:
            item = json.loads(line)
        except ValueError:  # JSONDecodeError, or bytes that are no UTF-8
            cut += 1
            continue
        if "path" in item:
            runs.append({"table_balance": None, "refused_chips": None, "stop": None, **item})
            continue
        run = older.get(item["run"])
        if run is None:
            run = older[item["run"]] = {
                "run": item["run"], "saved_at": item.get("saved_at"), "seed": None,
                "settings": None, "outcome": None, "spins": None, "final_balance": None,
                "table_balance": None, "refused_chips": None, "stop": None, "path": {}}
            runs.append(run)
        key = "balances" if "spins" in run["path"] else "spins"
        run["path"][key] = item["values"]
        if key == "spins" and item["values"]:
            run["spins"] = item["values"][-1]
        elif key == "balances" and item["values"]:
            run["final_balance"] = item["values"][-1]
    _told_cut(path, cut)
    return Read(runs, cut)
