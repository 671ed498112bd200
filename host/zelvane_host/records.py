"""The host's records in the data folder. Files only ever grow: each run
appends, and nothing an earlier run wrote is rewritten."""
import csv
import io
import json
import os
from datetime import datetime

RECORD_FIELDS = ("date", "casino", "strategy", "base_unit", "initial_balance", "goal",
                 "final_balance", "result", "total_time")


def _append(path, text):
    # One write per call, opened in append mode: an interrupted run can cut
    # its own last line short but never touches what is already there.
    with open(path, "a", encoding="utf-8", newline="") as f:
        f.write(text)
        f.flush()
        os.fsync(f.fileno())


class Records:
    def __init__(self, folder, run_id):
        self.folder = folder
        self.run_id = run_id
        os.makedirs(folder, exist_ok=True)
        self.balances_path = os.path.join(folder, "balances.jsonl")
        self.records_path = os.path.join(folder, "records.csv")
        self.saved_balances = []
        self.saved_records = []

    def save_balance(self, values):
        values = list(values)
        self.saved_balances.append(values)
        line = {"run": self.run_id, "saved_at": datetime.now().isoformat(timespec="seconds"),
                "values": values}
        _append(self.balances_path, json.dumps(line) + "\n")

    def save_data(self, record):
        record = list(record)
        if len(record) != len(RECORD_FIELDS):
            raise ValueError(f"a run record has {len(RECORD_FIELDS)} values, not {len(record)}")
        self.saved_records.append(record)
        out = io.StringIO()
        writer = csv.writer(out)
        if not os.path.exists(self.records_path) or os.path.getsize(self.records_path) == 0:
            writer.writerow(("run",) + RECORD_FIELDS)
        writer.writerow([self.run_id] + record)
        _append(self.records_path, out.getvalue())
