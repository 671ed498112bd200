"""A one-line progress bar on standard error, drawn only on a terminal."""
import sys
import time


class Progress:
    def __init__(self, label, total=None, stream=None, width=30):
        self.label = label
        self.total = total
        self.stream = stream or sys.stderr
        self.width = width
        self.done = 0
        self.note = ""
        self.live = hasattr(self.stream, "isatty") and self.stream.isatty()
        self._drawn_at = 0.0

    def advance(self, steps=1, note=None):
        self.done += steps
        if note is not None:
            self.note = note
        now = time.monotonic()
        if self.live and now - self._drawn_at >= 0.05:
            self._drawn_at = now
            self._draw()

    def _draw(self):
        if self.total:
            filled = min(self.width, self.width * self.done // self.total)
            bar = "#" * filled + "-" * (self.width - filled)
            text = f"{self.label} [{bar}] {self.done}/{self.total}"
        else:
            text = f"{self.label} {self.done}"
        self.stream.write(f"\r{text} {self.note}\x1b[K")
        self.stream.flush()

    def close(self):
        if self.live:
            self._draw()
            self.stream.write("\n")
            self.stream.flush()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
