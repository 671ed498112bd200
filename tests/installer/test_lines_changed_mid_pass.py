"""The list of lines read changes under the operations' feet: code that a
line's `in` test or the markers' iteration runs empties it part way through.

The operations must go on as the plain transcription does (a list walked
by index stops where it now ends), never read a freed or missing line.
Each case runs in a new process, since the fault it guards against crashes
it.
"""

import pytest

from support.installer.operations import INSERTIONS, REMOVALS
from support.isolated import run_isolated

HARNESS = """
import contextlib, gc, io, json, os, tempfile
import Add_strategy_Zelvane as native
from support.installer import plain
from support.installer.files import Wrapper, opened_as

PAGE = "".join(f"line {n} anchor\\n" if n == 3 else f"line {n}\\n" for n in range(12))
ARGS = {
    "add_code_after_line": ("\\nK\\n", "anchor"),
    "add_code_after_two_lines": ("K\\n", "anchor"),
    "add_code_after_three_lines": ("K\\n", "anchor"),
    "delete_blocks_from_html_file": (["line 5"],),
    "delete_blocks_from_js_file": (["line 5"],),
}

def the_lines():
    # The list that the operation read, found as any code could find it.
    return [o for o in gc.get_objects()
            if type(o) is list and o and all(isinstance(x, str) for x in o)
            and any(x.startswith("line 0") for x in o)]

def empty_the_lines():
    for found in the_lines():
        found.clear()

def run(module, operation, hostile):
    folder = tempfile.mkdtemp()
    path = os.path.join(folder, "page")
    with open(path, "w") as file:
        file.write(PAGE)
    out = io.StringIO()
    raised = None
    with hostile(), contextlib.redirect_stdout(out):
        try:
            getattr(module, operation)(path, *ARGS[operation])
        except Exception as error:
            raised = [type(error).__name__, str(error)]
    with open(path) as file:
        return [file.read(), out.getvalue(), raised]

def both(operation, hostile):
    got = [run(module, operation, hostile) for module in (native, plain)]
    print(json.dumps({"native": got[0], "plain": got[1]}))
"""

# Lines read as a str subclass whose `in` test empties the list at the
# second line, before the anchor.
SUBCLASS_LINES = """
class Line(str):
    seen = 0
    def __contains__(self, text):
        Line.seen += 1
        if Line.seen == 2:
            empty_the_lines()
        return str.__contains__(self, text)

class Reader(Wrapper):
    def readlines(self):
        return [Line(x) for x in self.file.readlines()]

@contextlib.contextmanager
def hostile():
    Line.seen = 0
    with opened_as(Reader, "r"):
        yield
"""

# Markers whose iteration empties the list at the fifth line.
MARKERS_THAT_EMPTY = """
class Markers:
    walks = 0
    def __init__(self, markers):
        self.markers = markers
    def __iter__(self):
        Markers.walks += 1
        if Markers.walks == 5:
            empty_the_lines()
        return iter(self.markers)

for name in ("delete_blocks_from_html_file", "delete_blocks_from_js_file"):
    ARGS[name] = (Markers(["line 5"]),)

@contextlib.contextmanager
def hostile():
    Markers.walks = 0
    yield
"""


def compare(hook, operation):
    got = run_isolated(HARNESS + hook + f"\nboth({operation!r}, hostile)\n")
    assert got["native"] == got["plain"]


@pytest.mark.parametrize("operation", INSERTIONS + REMOVALS)
def test_lines_emptied_by_their_own_in_test(operation):
    compare(SUBCLASS_LINES, operation)


@pytest.mark.parametrize("operation", REMOVALS)
def test_lines_emptied_by_the_markers_iteration(operation):
    compare(MARKERS_THAT_EMPTY, operation)
