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
  balances); `read_runs` reads both."""
import csv
import io
import itertools
import json
import os
import sys
from collections import namedtuple
from collections.abc import Callable, Iterable, Sequence
from datetime import datetime
from decimal import Decimal
from typing import Any

from ..table.money import to_money, to_number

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
    # last line short but never touches what is already there.
    fd = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_CREAT | getattr(os, "O_BINARY", 0), 0o666)
    try:
        _lock(fd)
        if header and os.fstat(fd).st_size == 0:
            _write(fd, header)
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


def read_records(path: str) -> list[dict[str, str | None]]:
    """Every row of records.csv as a dict of COLUMNS; a column the row's
    file had not yet is None."""
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    return [dict(zip(COLUMNS, row + [None] * (len(COLUMNS) - len(row)))) for row in rows[1:]]


def read_runs(path: str) -> list[dict[str, Any]]:
    """Every run of balances.jsonl in the form written now; the two lines of
    a run from an older file become one, its missing fields None."""
    runs: list[dict[str, Any]] = []
    older: dict[str, dict[str, Any]] = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            item = json.loads(line)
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
    return runs
