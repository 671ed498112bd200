"""The installer's five text operations on generated files (random lines,
CRLF and lone CR, missing anchors, undecodable bytes) and hostile arguments,
against the plain-Python model of the same operations.

Allowed: what the model does (the same printed lines, the same rewritten
bytes, the same kind of exception), except that where the model fails part
way through writing, the native file must be left exactly as it was. No
temporary file may be left behind either way.
"""

import contextlib
import io
import os
import tempfile

import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

from support.reliability import figures
from support import hostile
from support.reliability.entry_points import INSTALLER_OPERATIONS
from support.installer import plain as model

ANCHORS = ["<p>A", "B", "function", "", "\n", "absent", "é"]
MARKERS = ["<div", "function", "x", "", "{", "}", "</div>"]

line_text = st.one_of(
    st.sampled_from(["<div>", "</div>", "<p>A</p>", "function f() {", "}", "  x;", "B", "",
                     "é ü", "{ } {", "<div class='a'><div>"]),
    st.text(st.characters(codec="utf-8", exclude_characters="\r\n"), max_size=12),
)
line_end = st.sampled_from(["\n", "\n", "\n", "\r\n", "\r", ""])
lines = st.lists(st.tuples(line_text, line_end).map("".join), max_size=14)
content = st.one_of(
    *[lines.map(lambda ls: "".join(ls).encode())] * 3,
    # Undecodable in the default encoding, somewhere in the middle.
    st.tuples(lines, st.sampled_from([b"\xff", b"\xc3(", b"\xed\xa0\x80"]), lines).map(
        lambda parts: "".join(parts[0]).encode() + parts[1] + "".join(parts[2]).encode()),
)

text_kinds = st.one_of(
    *[st.sampled_from(ANCHORS).map(lambda a: ("plain", a))] * 4,
    st.text(max_size=6).map(lambda a: ("plain", a)),
    st.sampled_from(["none", "int", "bytes", "str_sub", "opaque"]).map(lambda k: (k, "B")),
)


class StrSub(str):
    pass


def text_value(kind):
    name, value = kind
    # Each made only when its kind is drawn: `value` suits that kind alone.
    return {"plain": lambda: value, "none": lambda: None, "int": lambda: 7,
            "bytes": lambda: value.encode(), "str_sub": lambda: StrSub(value),  # noqa: PLW0108
            "opaque": hostile.Opaque}[name]()


marker_lists = st.tuples(
    st.sampled_from(["list"] * 4 + ["tuple", "list_sub", "raise_iter", "mutate_iter", "raise_len"]),
    st.lists(st.one_of(*[st.sampled_from(MARKERS).map(lambda m: ("plain", m))] * 4,
                       st.sampled_from(["none", "int", "str_sub"]).map(lambda k: (k, "x"))),
             max_size=3))


def marker_value(recipe):
    kind, items = recipe
    values = [text_value(i) for i in items]
    return {"list": list, "tuple": tuple, "list_sub": hostile.ListSub,
            "raise_iter": hostile.RaisingIter, "mutate_iter": hostile.MutatingIter,
            "raise_len": hostile.RaisingLen}[kind](values)


# Paths of a wrong kind; never an integer, which open() takes for a descriptor.
path_kinds = st.sampled_from(["str"] * 6 + ["bytes", "pathlike", "none", "float",
                              "raising_fspath"])


class RaisingPath:
    def __fspath__(self):
        raise hostile.Boom("__fspath__")


class PathLike:
    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        return self.path


def path_value(kind, path):
    return {"str": lambda: path, "bytes": lambda: os.fsencode(path),
            "pathlike": lambda: PathLike(path), "none": lambda: None, "float": lambda: 1.5,
            "raising_fspath": RaisingPath}[kind]()


def run(fn, args):
    """(printed text, outcome) of one call."""
    out = io.StringIO()
    try:
        with contextlib.redirect_stdout(out):
            fn(*args)
        result = ("ok",)
    except Exception as error:  # the kind of outcome is compared
        assert not isinstance(error, SystemError), f"SystemError: {error}"
        result = ("raised", type(error))
    return out.getvalue(), result


def model_wrote_part(printed, result, before, after):
    """The model failed after it had started writing (it writes in place)."""
    failed = result[0] == "raised" or printed.startswith("An error occurred: ")
    return failed and after != before


@pytest.mark.parametrize("operation", INSTALLER_OPERATIONS)
def test_generated_files_against_the_model(installer, operation):
    native_fn = getattr(installer, operation)
    model_fn = getattr(model, operation)
    removal = operation.startswith("delete")

    @settings(suppress_health_check=[HealthCheck.too_slow], deadline=None)
    @given(data=content, path_kind=path_kinds,
           second=marker_lists if removal else text_kinds, third=text_kinds)
    def check(data, path_kind, second, third):
        with tempfile.TemporaryDirectory() as folder:
            outcomes = {}
            for who, fn in (("native", native_fn), ("model", model_fn)):
                home = os.path.join(folder, who)
                os.mkdir(home)
                path = os.path.join(home, "page")
                with open(path, "wb") as file:
                    file.write(data)
                args = [path_value(path_kind, path)]
                args += [marker_value(second)] if removal else [text_value(second),
                                                               text_value(third)]
                printed, result = run(fn, args)
                with open(path, "rb") as file:
                    outcomes[who] = (printed.replace(home, "<folder>"), result, file.read())
                assert os.listdir(home) == ["page"], "a temporary file was left behind"
        native, modelled = outcomes["native"], outcomes["model"]
        figures.fuzz_case(operation, "raised" if native[1][0] == "raised"
                          else "told" if native[0] else "ok")
        if model_wrote_part(modelled[0], modelled[1], data, modelled[2]):
            assert native[:2] == modelled[:2]
            assert native[2] == data, "a failed rewrite changed the file"
        else:
            assert native == modelled

    check()
