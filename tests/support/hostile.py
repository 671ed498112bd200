"""Hostile values for the fuzz tests, drawn as recipes and built afresh.

A recipe is a small tuple tree such as ("list", [("int", 3), ("raise_eq", 5)]).
Hypothesis draws and shrinks the recipes, which print readably; `build` turns
one into objects, a new set each time, so that the native call and the
reference each get their own copy of anything that mutates.
"""

import math

from hypothesis import strategies as st


class Boom(Exception):
    """Raised by the hostile objects; an ordinary interpreter exception."""


class IntSub(int):
    pass


class FloatSub(float):
    pass


class ListSub(list):
    pass


class RaisingEq(int):
    def __eq__(self, other):
        raise Boom("__eq__")

    __hash__ = int.__hash__


class RaisingHash(int):
    def __hash__(self):
        raise Boom("__hash__")


class Stable:
    """Hashes and prints alike in every build, so that two builds iterate in
    sets and read in messages alike."""

    def __hash__(self):
        return 7

    def __repr__(self):
        return f"<{type(self).__name__}>"


class RaisingIndex(Stable):
    """Not a number; refuses to become an index."""

    def __index__(self):
        raise Boom("__index__")

    def __lt__(self, other):
        return NotImplemented


class WeirdIndex(Stable):
    """An index that is huge."""

    def __index__(self):
        return 10**30


# The containers that MutatingEq values empty, held here rather than by the
# values themselves, so that emptying a container changes no reference count
# of the container.
VICTIMS = []


def reset():
    VICTIMS.clear()


class MutatingEq(int):
    """Empties the container it sits in whenever it is compared."""

    def __init__(self, value):
        self.victim = None

    def __eq__(self, other):
        if self.victim is not None:
            VICTIMS[self.victim].clear()
        return int.__eq__(self, other)

    __hash__ = int.__hash__


class RaisingLen(list):
    def __len__(self):
        raise Boom("__len__")


class HugeLen(list):
    def __len__(self):
        return 2**62


class RaisingIter(list):
    def __iter__(self):
        raise Boom("__iter__")


class MutatingIter(list):
    """Empties itself as soon as it is iterated."""

    def __iter__(self):
        items = list.__iter__(list(self))
        self.clear()
        return items


class RaisingGetitem(list):
    def __getitem__(self, index):
        raise Boom("__getitem__")


class RaisingGet(dict):
    def get(self, key, default=None):
        raise Boom("get")


class OddGet(dict):
    """A mapping whose get answers with the wrong kinds."""

    def get(self, key, default=None):
        return {"starting_corners_nb": Opaque(), "ending_splits_nb": 10**100}.get(key, default)


class RaisingBool(Stable):
    def __bool__(self):
        raise Boom("__bool__")


class Opaque(Stable):
    """Supports nothing at all."""


# Each build makes new number objects (through their text), so that no two
# arguments share one and one argument's release never shows on another.
LEAF_KINDS = {
    "int": lambda v: int(str(v)),
    "int_sub": IntSub,
    "float": lambda v: float(repr(v)),
    "float_sub": FloatSub,
    "raise_eq": RaisingEq,
    "raise_hash": RaisingHash,
    "mutate_eq": MutatingEq,
}

CONTAINER_KINDS = {
    "list": list,
    "tuple": tuple,
    "list_sub": ListSub,
    "raise_len": RaisingLen,
    "huge_len": HugeLen,
    "raise_iter": RaisingIter,
    "mutate_iter": MutatingIter,
    "raise_getitem": RaisingGetitem,
    "set": set,
    "dict": lambda items: dict(enumerate(items)),
    "iterator": iter,
}

FORM_KINDS = {"form": dict, "form_raising_get": RaisingGet, "form_odd_get": OddGet}

CONSTANTS = {
    "none": lambda: None,
    "true": lambda: True,
    "text": lambda: "".join(["1", "3"]),
    "bytes": lambda: bytes([0, 255]),
    "opaque": Opaque,
    "raise_index": RaisingIndex,
    "raise_bool": RaisingBool,
    "weird_index": WeirdIndex,
    "nan": lambda: math.nan,
    "inf": lambda: math.inf,
    "-inf": lambda: -math.inf,
    "complex": lambda: 1j,
}


def build(recipe, parent=None):
    kind, payload = recipe
    if kind in LEAF_KINDS:
        value = LEAF_KINDS[kind](payload)
        if isinstance(value, MutatingEq) and parent is not None:
            VICTIMS.append(parent)
            value.victim = len(VICTIMS) - 1
        return value
    if kind in CONTAINER_KINDS:
        items = []
        container = CONTAINER_KINDS[kind]
        if kind in ("list", "list_sub", "raise_len", "huge_len", "raise_iter", "mutate_iter",
                    "raise_getitem"):
            made = container()
            list.extend(made, (build(r, made) for r in payload))
            return made
        items = [build(r) for r in payload]
        if kind == "set" and any(math.isnan(v) for v in items if isinstance(v, float)):
            return items  # NaN hashes by identity: two builds would iterate differently
        try:
            return container(items)
        except Exception:  # unhashable elements of a set: keep the recipe usable
            return items
    if kind in FORM_KINDS:
        return FORM_KINDS[kind]((key, build(r)) for key, r in payload)
    return CONSTANTS[kind]()


# Numbers the operations meet in real use, and the edges around them.
numbers = st.one_of(
    st.integers(0, 36),
    st.integers(0, 36),
    st.integers(-(2**70), 2**70),
    st.sampled_from([-1, 37, 2**63, -(2**63), 10**100]),
)
floats = st.floats(allow_nan=True, allow_infinity=True)


def table_numbers():
    return st.tuples(st.just("int"), st.integers(0, 36))


def leaves():
    return st.one_of(
        table_numbers(),
        st.tuples(st.just("int"), numbers),
        st.tuples(st.sampled_from(["int_sub", "raise_eq", "raise_hash", "mutate_eq"]),
                  st.integers(0, 36)),
        st.tuples(st.sampled_from(["float", "float_sub"]), floats),
        st.tuples(st.sampled_from(sorted(CONSTANTS)), st.none()),
    )


def mostly_numbers():
    """Table numbers nine times in ten, anything hostile otherwise."""
    return st.one_of(*[table_numbers()] * 9, leaves())


def containers(elements, max_size=30):
    return st.tuples(st.sampled_from(sorted(CONTAINER_KINDS)),
                     st.lists(elements, max_size=max_size))


def plain_numbers(max_size=30):
    """A plain list of table numbers: the common, well-formed case."""
    return st.tuples(st.just("list"), st.lists(table_numbers(), max_size=max_size))


def sequences(max_size=30):
    """Sequences of numbers, half of them well formed, the rest hostile in
    part or whole."""
    return st.one_of(plain_numbers(max_size), plain_numbers(max_size),
                     containers(mostly_numbers(), max_size), containers(leaves(), max_size),
                     leaves())


def nested(max_size=8):
    """A container of containers, as the corner lists are."""
    return st.one_of(st.tuples(st.just("none"), st.none()),
                     st.tuples(st.just("list"), st.lists(sequences(6), max_size=max_size)),
                     containers(sequences(6), max_size), leaves())


FORM_KEYS = ["starting_corners_nb", "ending_splits_nb", "other"]


def forms():
    """Parsed form data: dictionaries mostly, with members of any kind."""
    members = st.lists(st.tuples(st.sampled_from(FORM_KEYS), leaves()), max_size=4)
    return st.one_of(st.tuples(st.sampled_from(["form", "form_raising_get", "form_odd_get"]),
                               members), leaves(), sequences())


def anything():
    return st.one_of(leaves(), sequences(), nested(), forms())


def money(high=None):
    """Amounts as the host passes them, and every hostile kind of number;
    with `high`, nothing above it."""
    huge = [10**30, -(10**30), 2**63, -(2**63)]
    return st.one_of(
        st.tuples(st.just("int"), st.integers(-50, high or 500)),
        st.tuples(st.just("float"), st.floats(-50, high or 500)),
        st.tuples(st.just("float"), st.sampled_from([0.005, 0.01, 2.675, 100.005, 1e-300])),
        st.tuples(st.just("int"),
                  st.sampled_from([h for h in huge if high is None or abs(h) <= high] or [0])),
        st.tuples(st.sampled_from(["int_sub", "raise_eq", "raise_hash", "mutate_eq"]),
                  st.integers(0, 36)),
        st.tuples(st.sampled_from(["float", "float_sub"]),
                  st.floats(-high, high) if high else floats),
        st.tuples(st.sampled_from([c for c in sorted(CONSTANTS)
                                   if high is None or c not in ("inf", "-inf")]), st.none()),
    )
