"""What every plot of the command line shares: the backend, chosen before
pyplot loads (a file only, unless a window is asked for and can open), and
the saving of a figure under the name that the user reads back."""
import os
import sys
from types import ModuleType
from typing import Any

from .paths import shown


def has_display() -> bool:
    if sys.platform in ("win32", "darwin"):
        return True
    return bool(os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY"))


def pyplot(window: bool = False) -> ModuleType:
    """matplotlib's pyplot, drawing to files only unless `window`."""
    # matplotlib loads in a fraction of a second; only a plot pays for it.
    import matplotlib
    if not window:
        matplotlib.use("Agg")
    from matplotlib import pyplot as loaded
    return loaded


def written_name(path: str) -> str:
    """The file that savefig writes for `path`: a name without an extension
    gets the default format's."""
    return path if os.path.splitext(path)[1][1:] else path + ".png"


def save(figure: Any, path: str) -> str:
    """Writes `figure` to `path`, making its folder; the file's name."""
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    figure.savefig(path)
    return written_name(path)


def wrote(path: str) -> str:
    """The line that tells where a command's plot went."""
    return f"Plot: {shown(path)}"
