"""What a call came to, in forms that two calls can compare."""

import math


def outcome(fn, *args, **kwargs):
    """What a call produced: ("ok", value) or ("raised", type, message)."""
    try:
        return ("ok", fn(*args, **kwargs))
    except Exception as error:  # the outcome is what we compare
        return ("raised", type(error), message_of(error))


def message_of(error):
    try:
        return str(error)
    except Exception:  # a hostile argument's str may raise too
        return f"<{type(error).__name__} with no printable message>"


def kind_of(result):
    """An outcome without the message of what was raised, which no
    SystemError may be: what two separately built runs can share."""
    if result[0] == "ok":
        return result
    assert result[1] is not SystemError, f"SystemError: {result[2]}"
    return result[:2]


def canonical(value):
    """What the two runs can share: their objects are built separately, and
    NaN never equals itself."""
    if isinstance(value, (list, tuple)):
        return (type(value).__name__, [canonical(v) for v in value])
    if isinstance(value, float) and math.isnan(value):
        return ("nan", type(value).__name__)
    for plain in (int, float, str, bytes):
        if isinstance(value, plain):  # subclasses may refuse to compare
            return (type(value).__name__, plain(value))
    if value is None:
        return ("None", None)
    return (type(value).__name__, id(type(value)))


def comparable(result):
    """kind_of(result), its value made canonical."""
    result = kind_of(result)
    return result if result[0] == "raised" else ("ok", canonical(result[1]))
