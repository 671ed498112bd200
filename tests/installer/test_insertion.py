"""Anchored insertion: where the block goes, what is printed, what is refused."""

import builtins
import os
import tempfile
from contextlib import redirect_stdout
from io import StringIO

import pytest
from hypothesis import given, settings, strategies as st

from support.installer import plain as plain_installer
from support.installer.operations import INSERTIONS, printed

NL = os.linesep


def lines(*items):
    return "".join(item + "\n" for item in items)


# (operation, file content, anchor, block, content after the call)
PLACEMENTS = [
    pytest.param("add_code_after_line", lines("A", "B", "C"), "B", "\nX\n",
                 lines("A", "B", "X", "C"), id="one-line"),
    pytest.param("add_code_after_line", "A\nB", "B", "\nX\n", lines("A", "B", "X"),
                 id="one-line-anchor-last-without-line-feed"),
    pytest.param("add_code_after_line", lines("A", "B"), "B", "\nX\n", lines("A", "B", "X"),
                 id="one-line-anchor-last"),
    pytest.param("add_code_after_two_lines", lines("A", "B", "C", "D"), "B", "K\n",
                 lines("A", "B", "C", "K", "C", "D"), id="two-lines"),
    pytest.param("add_code_after_two_lines", lines("A", "B"), "B", "K\n", lines("A", "B", "K"),
                 id="two-lines-anchor-last"),
    pytest.param("add_code_after_three_lines", lines("A", "B", "C", "D", "E", "F"), "B", "K\n",
                 lines("A", "B", "C", "D", "E", "K", "C", "D", "E", "F"), id="three-lines"),
    pytest.param("add_code_after_three_lines", lines("A", "B", "C", "D"), "D", "K\n",
                 lines("A", "B", "C", "D", "K"), id="three-lines-anchor-last"),
    pytest.param("add_code_after_line", lines("xB1", "B2"), "B", "K\n", "xB1K\nB2\n",
                 id="first-anchor-only"),
    pytest.param("add_code_after_two_lines", lines("    B and more", "C"), "B", "K\n",
                 lines("    B and more", "C", "K", "C"), id="anchor-inside-longer-line"),
    pytest.param("add_code_after_line", lines("A", "B"), "", "\nK\n", lines("A", "K", "B"),
                 id="empty-anchor-matches-first-line"),
    pytest.param("add_code_after_line", lines("A", "B"), "B\n", "\nK\n", lines("A", "B", "K"),
                 id="anchor-may-hold-the-line-feed"),
    pytest.param("add_code_after_line", "A\r\nB\r\nC\r\n", "B", "\nX\n", lines("A", "B", "X", "C"),
                 id="crlf-input"),
    pytest.param("add_code_after_two_lines", "A\rB\rC", "A", "K\n", lines("A", "B", "K", "B") + "C",
                 id="lone-cr-input"),
    pytest.param("add_code_after_line", lines("A", "B"), "A", "K", "AKB\n",
                 id="block-taken-as-it-is"),
]


@pytest.mark.parametrize("operation, content, anchor, block, expected", PLACEMENTS)
def test_block_placement(installer, tmp_path, operation, content, anchor, block, expected):
    path = tmp_path / "page.txt"
    path.write_bytes(content.encode())
    assert printed(getattr(installer, operation), str(path), block, anchor) == []
    assert path.read_bytes() == expected.replace("\n", NL).encode()


@pytest.mark.parametrize("content", [lines("A", "B", "C", "D"), lines("A", "B", "C", "D", "E")],
                         ids=["one-line-follows", "two-lines-follow"])
def test_short_tail_after_three_line_anchor_leaves_file(installer, tmp_path, content):
    path = tmp_path / "page.txt"
    path.write_bytes(content.encode())
    anchor = "D" if content.count("\n") == 5 else "C"
    out = printed(installer.add_code_after_three_lines, str(path), "K\n", anchor)
    assert out == ["An error occurred: list index out of range"]
    assert path.read_bytes() == content.encode()


@pytest.mark.parametrize("operation", INSERTIONS)
@pytest.mark.parametrize("content", ["", lines("A", "B")], ids=["empty-file", "no-anchor"])
def test_missing_anchor_is_told_and_file_left(installer, tmp_path, operation, content):
    path = tmp_path / "page.txt"
    path.write_bytes(content.replace("\n", "\r\n").encode())
    out = printed(getattr(installer, operation), str(path), "K\n", "Zz")
    assert out == ["Target line 'Zz' not found in file. Code not added."]
    assert path.read_bytes() == content.replace("\n", "\r\n").encode()


def test_a_second_call_inserts_again(installer, tmp_path):
    path = tmp_path / "page.txt"
    path.write_text(lines("A", "B", "C"))
    for _ in range(2):
        installer.add_code_after_two_lines(str(path), "K\n", "A")
    assert path.read_text() == lines("A", "B", "K", "B", "K", "B", "C")


@pytest.mark.parametrize("operation", INSERTIONS)
def test_missing_file_is_reported_in_the_interpreter_words(installer, tmp_path, operation):
    missing = str(tmp_path / "nowhere.html")
    with pytest.raises(FileNotFoundError) as info:
        open(missing).close()  # the interpreter's own error, for its words
    assert printed(getattr(installer, operation), missing, "K\n", "A") == [
        f"An error occurred: {info.value}"]
    assert not os.path.exists(missing)


def test_anchor_that_is_no_text_is_reported(installer, tmp_path):
    path = tmp_path / "page.txt"
    path.write_text(lines("A"))
    out = printed(installer.add_code_after_line, str(path), "K\n", 7)
    assert out == ["An error occurred: 'in <string>' requires string as left operand, not int"]
    assert path.read_text() == lines("A")


class Refused(Exception):
    def __str__(self):
        return "refused by the test"


@pytest.mark.parametrize("raised, caught", [(Refused(), True), (MemoryError(), True),
                                            (KeyboardInterrupt(), False), (SystemExit(3), False)])
def test_only_the_exception_class_is_caught(installer, tmp_path, monkeypatch, raised, caught):
    def failing_open(*args, **kwargs):
        raise raised

    monkeypatch.setattr(builtins, "open", failing_open)
    if caught:
        assert printed(installer.add_code_after_line, "x", "K", "A") == [
            f"An error occurred: {raised}"]
    else:
        with pytest.raises(type(raised)):
            installer.add_code_after_line("x", "K", "A")


@pytest.mark.parametrize("operation", INSERTIONS)
@pytest.mark.parametrize("args, kwargs, message", [
    ((), {}, "{}() takes exactly 3 positional arguments (0 given)"),
    (("p", "k"), {}, "{}() takes exactly 3 positional arguments (2 given)"),
    (("p", "k", "t", "x"), {}, "{}() takes exactly 3 positional arguments (4 given)"),
    (("p", "k"), {"anchor": "t"}, "{}() takes exactly 3 positional arguments (2 given)"),
    (("p", "k", "t"), {"code": "x"}, "{}() got an unexpected keyword argument 'code'"),
    (("p",), {"file_path": "q", "code_to_add": "k", "target_line": "t"},
     "{}() got multiple values for keyword argument 'file_path'"),
])
def test_refused_calls_open_no_file(installer, no_file_opened, operation, args, kwargs, message):
    with pytest.raises(TypeError) as info:
        getattr(installer, operation)(*args, **kwargs)
    assert str(info.value) == message.format(operation)


def test_keywords_in_any_order(installer, tmp_path):
    path = tmp_path / "page.txt"
    path.write_text(lines("A", "B"))
    assert installer.add_code_after_line(target_line="A", code_to_add="\nK\n",
                                         file_path=path) is None
    assert path.read_text() == lines("A", "K", "B")


def test_no_documentation_strings(installer):
    assert installer.__doc__ is None
    assert [getattr(installer, name).__doc__ for name in INSERTIONS] == [None] * 3


def outcome(fn, path, *args):
    out = StringIO()
    with redirect_stdout(out):
        fn(path, *args)
    with open(path, "rb") as file:
        return out.getvalue(), file.read()


PIECES = st.sampled_from(["A", "B", "AB", " B ", "\n", "\r\n", "\r", "x"])
TEXT = st.lists(PIECES, max_size=12).map("".join)


@settings(max_examples=300, deadline=None)
@given(operation=st.sampled_from(INSERTIONS), content=TEXT,
       anchor=st.sampled_from(["", "A", "B", "AB", "B\n", "Q"]),
       block=st.sampled_from(["", "K", "\nK\n", "K\r\n"]))
def test_same_as_plain_python(installer, operation, content, anchor, block):
    with tempfile.TemporaryDirectory() as folder:
        native, plain = os.path.join(folder, "native"), os.path.join(folder, "plain")
        for path in (native, plain):
            with open(path, "w", newline="") as file:
                file.write(content)
        got = outcome(getattr(installer, operation), native, block, anchor)
        want = outcome(getattr(plain_installer, operation), plain, block, anchor)
        assert got == want
        assert sorted(os.listdir(folder)) == ["native", "plain"]
