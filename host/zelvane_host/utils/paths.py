"""Paths as a person reads them."""
import os
import sys


def shown(path: str | bytes | os.PathLike[str] | os.PathLike[bytes]) -> str:
    """`path` (text, bytes or a path object) as printed or written for a
    reader: a name the file system's encoding cannot decode keeps its odd
    bytes as \\xNN escapes, so that telling it never fails."""
    return os.fsencode(path).decode(sys.getfilesystemencoding(), "backslashreplace")
