"""Marked block removal: where a block starts and where its count ends it."""

import os
import tempfile

import pytest
from hypothesis import given, settings, strategies as st

from support.installer import plain as plain_installer
from support.installer.operations import REMOVALS

NL = os.linesep

HTML_DOC = (
    "\n"
    "    Removes all blocks of code in an HTML file starting with any marker in start_markers\n"
    "    until the corresponding closing tag.\n"
    "    \n"
    "    :param file_path: Path to the HTML file.\n"
    "    :param start_markers: List of start markers that signify the beginning of a block to"
    " remove.\n"
    "    ")
JS_DOC = (
    "\n"
    "    Removes all blocks of code in a file starting with any marker in start_markers until"
    " the next closing brace.\n"
    "    \n"
    "    :param file_path: Path to the JavaScript file.\n"
    "    :param start_markers: List of start markers that signify the beginning of a block to"
    " remove.\n"
    "    ")


def lines(*items):
    return "".join(item + "\n" for item in items)


# (operation, file content, markers, content after the call)
BLOCKS = [
    pytest.param("delete_blocks_from_html_file",
                 lines("<select>", '  <option value="Z">Z</option>', "</select>"), ['value="Z"'],
                 lines("<select>", "</select>"), id="marker-line-without-tags-goes-alone"),
    pytest.param("delete_blocks_from_html_file",
                 lines("a", '<div id="z">x</div>', "b"), ['id="z"'], lines("a", "b"),
                 id="opened-and-closed-on-one-line"),
    pytest.param("delete_blocks_from_html_file",
                 lines("a", '<div id="z">', "  <input>", "  <span></span>", "</div>", "b"),
                 ['id="z"'], lines("a", "b"), id="four-line-block"),
    pytest.param("delete_blocks_from_html_file",
                 lines('<div id="z">', "<divider>", "</div>", "</div>", "b"), ['id="z"'],
                 lines("b"), id="div-counted-inside-longer-tag-names"),
    pytest.param("delete_blocks_from_js_file",
                 lines("a();", "function z() {", "  if (x) {", "  } else {", "  }", "}", "b();"),
                 ["function z"], lines("a();", "b();"), id="function-with-else-branch"),
    pytest.param("delete_blocks_from_js_file", lines("z();", "b();"), ["z()"], lines("b();"),
                 id="single-call"),
    pytest.param("delete_blocks_from_js_file", lines("});", "z {", "}});", "b"), ["z"],
                 lines("});", "b"), id="closing-more-than-opened"),
    pytest.param("delete_blocks_from_js_file",
                 lines("z {", "{", "y {", "}", "c", "}", "d"), ["z", "y"], lines("c", "}", "d"),
                 id="second-marker-restarts-the-count"),
    pytest.param("delete_blocks_from_js_file", lines("a", "z {", "{", "}", "b"), ["z"],
                 lines("a"), id="unclosed-block-runs-to-the-end"),
    pytest.param("delete_blocks_from_html_file", lines("a", "b"), ["q", ""], "",
                 id="empty-marker-matches-every-line"),
    pytest.param("delete_blocks_from_js_file", "a\r\nb\rc", [], lines("a", "b") + "c",
                 id="no-markers-still-rewrites"),
    pytest.param("delete_blocks_from_js_file", lines("a {", "}", "b"), ("a",), lines("b"),
                 id="markers-any-collection"),
]


@pytest.mark.parametrize("operation, content, markers, expected", BLOCKS)
def test_blocks_removed(installer, tmp_path, operation, content, markers, expected):
    path = tmp_path / "page"
    path.write_bytes(content.encode())
    assert getattr(installer, operation)(str(path), markers) is None
    assert path.read_bytes() == expected.replace("\n", NL).encode()


@pytest.mark.parametrize("operation", REMOVALS)
def test_errors_reach_the_caller_and_leave_the_file(installer, tmp_path, capsys, operation):
    with pytest.raises(FileNotFoundError):
        getattr(installer, operation)(str(tmp_path / "nowhere"), ["a"])
    path = tmp_path / "page"
    path.write_bytes(b"a\r\nb\r\n")
    with pytest.raises(TypeError, match="requires string as left operand"):
        getattr(installer, operation)(path, [3])
    assert path.read_bytes() == b"a\r\nb\r\n"
    assert capsys.readouterr().out == ""
    assert os.listdir(tmp_path) == ["page"]


def test_documentation_strings(installer):
    assert installer.delete_blocks_from_html_file.__doc__ == HTML_DOC
    assert installer.delete_blocks_from_js_file.__doc__ == JS_DOC


@pytest.mark.parametrize("operation", REMOVALS)
@pytest.mark.parametrize("args, kwargs, message", [
    (("p",), {}, "{}() takes exactly 2 positional arguments (1 given)"),
    (("p", [], []), {}, "{}() takes exactly 2 positional arguments (3 given)"),
    (("p",), {"markers": []}, "{}() takes exactly 2 positional arguments (1 given)"),
    (("p", []), {"markers": []}, "{}() got an unexpected keyword argument 'markers'"),
    (("p",), {"file_path": "p", "start_markers": []},
     "{}() got multiple values for keyword argument 'file_path'"),
])
def test_refused_calls_open_no_file(installer, no_file_opened, operation, args, kwargs, message):
    with pytest.raises(TypeError) as info:
        getattr(installer, operation)(*args, **kwargs)
    assert str(info.value) == message.format(operation)


def test_keywords(installer, tmp_path):
    path = tmp_path / "page"
    path.write_text(lines("z {", "}", "b"))
    installer.delete_blocks_from_js_file(start_markers=["z"], file_path=str(path))
    assert path.read_text() == lines("b")


PIECES = st.sampled_from(["<div", "</div>", "{", "}", "M", "N", "x", "\n", "\r\n"])
MARKERS = st.lists(st.sampled_from(["M", "N", "x", "", "{", "</div>"]), max_size=3)


@settings(max_examples=300, deadline=None)
@given(operation=st.sampled_from(REMOVALS), content=st.lists(PIECES, max_size=16).map("".join),
       markers=MARKERS)
def test_same_as_plain_python(installer, operation, content, markers):
    with tempfile.TemporaryDirectory() as folder:
        results = []
        for name, module in (("native", installer), ("plain", plain_installer)):
            path = os.path.join(folder, name)
            with open(path, "w", newline="") as file:
                file.write(content)
            getattr(module, operation)(path, markers)
            with open(path, "rb") as file:
                results.append(file.read())
        assert results[0] == results[1]
