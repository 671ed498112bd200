"""What a call came to, in a form two separately built runs can compare."""


def outcome(fn, args):
    try:
        return ("ok", fn(*args))
    except Exception as error:  # noqa: BLE001 - the kind of outcome is compared
        assert not isinstance(error, SystemError), f"SystemError: {error}"
        return ("raised", type(error))


def canonical(value):
    """What the two runs can share: their objects are built separately, and
    NaN never equals itself."""
    if isinstance(value, (list, tuple)):
        return (type(value).__name__, [canonical(v) for v in value])
    if isinstance(value, float) and value != value:
        return ("nan", type(value).__name__)
    for plain in (int, float, str, bytes):
        if isinstance(value, plain):  # subclasses may refuse to compare
            return (type(value).__name__, plain(value))
    if value is None:
        return ("None", None)
    return (type(value).__name__, id(type(value)))


def comparable(result):
    return result if result[0] == "raised" else ("ok", canonical(result[1]))
