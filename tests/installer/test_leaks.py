"""Repeated calls, on their success and error paths, hold on to nothing."""

import gc
import sys

import pytest

from installer_support import printed

CALLS = {
    "insertion": lambda m, p: m.add_code_after_two_lines(p, "K\n", "B"),
    "insertion-short-tail": lambda m, p: m.add_code_after_three_lines(p, "K\n", "C"),
    "insertion-not-found": lambda m, p: m.add_code_after_line(p, "K\n", "Q"),
    "insertion-no-text": lambda m, p: m.add_code_after_line(p, None, "A"),
    "insertion-missing-file": lambda m, p: m.add_code_after_line(p + ".gone", "K", "A"),
    "removal": lambda m, p: m.delete_blocks_from_js_file(p, ["B", "K"]),
    "refused-arguments": lambda m, p: m.delete_blocks_from_html_file(p, [], start_markers=[]),
}


def quietly(call, installer, path):
    try:
        printed(call, installer, path)
    except TypeError:
        pass


@pytest.mark.parametrize("call", CALLS.values(), ids=CALLS.keys())
def test_no_growth(installer, tmp_path, call):
    path = tmp_path / "page"

    def once():
        path.write_text("A\nB\nC\n")
        quietly(call, installer, str(path))

    for _ in range(300):
        once()
    gc.collect()
    before = sys.getallocatedblocks()
    for _ in range(1000):
        once()
    gc.collect()
    assert sys.getallocatedblocks() - before < 50
