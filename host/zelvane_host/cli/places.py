"""Where the commands write, checked before anything runs: a folder a
command keeps files in (made when missing, as the command would) and a
file it writes into an existing folder. A problem is one line, naming the
option as the user gave it."""
import errno
import os
from collections.abc import Callable
from typing import Any, TextIO, cast

from ..utils.paths import shown


def _nearest_existing(path: str) -> str:
    """The path's nearest ancestor (or itself) that exists."""
    path = os.path.abspath(path)
    while not os.path.lexists(path):
        parent = os.path.dirname(path)
        if parent == path:
            break
        path = parent
    return path


def _takes_new_entries(folder: str) -> str | None:
    """Whether a new entry can be made in `folder`: tried, and taken back,
    since file systems such as /proc refuse even the root user."""
    try:
        probe = os.path.join(folder, f".zelvane-probe-{os.getpid()}")
        os.mkdir(probe)
        os.rmdir(probe)
        return None
    except OSError as error:
        return error.strerror or str(error)


def folder_problem(option: str, path: str) -> str | None:
    """Why `path` cannot be the folder a command keeps its files in, or None."""
    if os.path.isdir(path):
        if _takes_new_entries(path):
            return f"{option} {shown(path)} is a folder this user cannot write in"
        return None
    if os.path.lexists(path):
        return f"{option} {shown(path)} is not a folder"
    base = _nearest_existing(path)
    if not os.path.isdir(base):
        return f"{option} {shown(path)} cannot be made: {shown(base)} is a file, not a folder"
    why = _takes_new_entries(base)
    if why:
        return f"{option} {shown(path)} cannot be made in {shown(base)}: {why.lower()}"
    return None


def file_problem(option: str, path: str) -> str | None:
    """Why `path` cannot be a file the command writes, or None. Its folder
    must exist: a typing slip in it is told, not made into new folders."""
    if os.path.isdir(path):
        return f"{option} {shown(path)} is a folder, not a file"
    folder = os.path.dirname(os.path.abspath(path))
    if not os.path.isdir(folder):
        where = shown(os.path.dirname(path) or folder)
        if os.path.lexists(folder):
            return f"{option} {shown(path)}: {where} is a file, not a folder"
        return f"{option} {shown(path)}: the folder {where} does not exist"
    if os.path.exists(path):
        try:
            with open(path, "ab"):  # opened only: nothing written, nothing changed
                pass
        except OSError:
            return f"{option} {shown(path)} is a file this user cannot write"
    elif _takes_new_entries(folder):
        where = shown(os.path.dirname(path) or folder)
        return f"{option} {shown(path)}: the folder {where} takes no new file"
    return None


class OutputFailed(OSError):
    """The command's standard output took no more text (a full disk, say)."""

    def __str__(self) -> str:
        return f"could not write its output: {os.strerror(self.errno or errno.EIO).lower()}"


class GuardedOutput:
    """The command's output stream, whose failures are told as the output's
    own: a full disk under `> file` is not a failure of the run's files.
    A closed pipe stays what it is, since it ends a command quietly."""

    def __init__(self, stream: TextIO) -> None:
        self._stream = stream

    def _guarded(self, call: Callable[..., Any], *args: object) -> Any:
        try:
            return call(*args)
        except BrokenPipeError:
            raise
        except OSError as error:
            raise OutputFailed(error.errno or errno.EIO, error.strerror) from error

    def write(self, text: str) -> int:
        written: int = self._guarded(self._stream.write, text)
        return written

    def flush(self) -> None:
        self._guarded(self._stream.flush)

    def __getattr__(self, name: str) -> Any:
        return getattr(self._stream, name)


def guarded(stream: TextIO) -> TextIO:
    """`stream` behind a GuardedOutput, for the commands that write to it."""
    return cast(TextIO, GuardedOutput(stream))
