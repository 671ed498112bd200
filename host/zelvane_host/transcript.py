"""The strategy's own output during a run: kept whole in a transcript file,
and read as it comes so that each settled spin can be shown as one line."""
import io

BALANCE = "Balance after result check is "
STAKE = "The next bet amount is "
LEVEL = "The next level is "


class Transcript(io.TextIOBase):
    def __init__(self, path, session, out, level, echo=False, spin_lines=True, progress=None):
        self.path = path
        self.session = session
        self.out = out
        self.echo = echo
        self.spin_lines = spin_lines
        self.progress = progress
        self.level = level
        self.balance = None
        self.stake = None
        self.steps = []  # (round or None, strategy balance, level before, level after)
        self._file = open(path, "a", encoding="utf-8")
        self._pending = ""
        self._seen_rounds = 0

    def writable(self):
        return True

    def write(self, text):
        self._file.write(text)
        if self.echo:
            self.out.write(text)
        self._pending += text
        *lines, self._pending = self._pending.split("\n")
        for line in lines:
            self._read(line)
        return len(text)

    def flush(self):
        self._file.flush()
        if self.echo:
            self.out.flush()

    def close(self):
        if not self._file.closed:
            self._file.close()
        super().close()

    def _read(self, line):
        if line.startswith(BALANCE):
            self.balance = line[len(BALANCE):]
        elif line.startswith(STAKE):
            self.stake = line[len(STAKE):]
        elif line.startswith(LEVEL):
            self._spin_settled(int(line[len(LEVEL):]))

    def _spin_settled(self, level):
        rounds = self.session.table.ledger.rounds
        played = rounds[-1] if len(rounds) > self._seen_rounds else None
        self._seen_rounds = len(rounds)
        before, self.level = self.level, level
        self.steps.append((played, self.balance, before, level))
        if self.progress:
            self.progress.advance(1, f"balance {self.balance}")
        if self.spin_lines:
            self.out.write(self._spin_line(len(self.steps), played, before, level) + "\n")
            self.out.flush()

    def _spin_line(self, n, played, before, after):
        table = self.session.table.ledger.balance
        if played is None:
            head = f"spin {n:>4}  no result read"
        else:
            head = (f"spin {n:>4}  number {played.number:>2}  level {before:>2} -> {after:<2}  "
                    f"staked {played.staked:>8}  returned {played.returned:>8}")
        return f"{head}  table {table:>9}  strategy {self.balance:>9}  next stake {self.stake}"
