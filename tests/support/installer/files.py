"""Files that misbehave on purpose: `open` handing back a wrapper of the
file it opened, for the tests of code that reads or writes through it."""
import builtins
import contextlib


class Wrapper:
    """A file opened in its stead; a subclass gives the reading or writing
    that misbehaves."""

    def __init__(self, file):
        self.file = file

    def close(self):
        self.file.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


@contextlib.contextmanager
def opened_as(wrap, mode):
    """While in the block, a file opened with `mode` comes back as `wrap(file)`."""
    real_open = builtins.open

    def opener(file, how="r", *args, **kwargs):
        opened = real_open(file, how, *args, **kwargs)
        return wrap(opened) if how == mode else opened

    builtins.open = opener
    try:
        yield
    finally:
        builtins.open = real_open
