"""Every function the three native modules export carries its text
signature (the docstring's first line, which help() and inspect.signature()
read), and that signature is the one the function's parser accepts: the
same parameter names, the same required count, None for every default."""
import contextlib
import importlib
import inspect
import io

import pytest

MODULES = ["Zelvane", "Add_strategy_Zelvane", "zelvane_odds"]


def exported(module_name):
    if module_name == "zelvane_odds":
        pytest.importorskip(module_name, reason="the host tools' module is not in the wheel")
    # The installer runs on import; it finds no page beside the build and says so.
    with contextlib.redirect_stdout(io.StringIO()):
        module = importlib.import_module(module_name)
    return {name: f for name, f in vars(module).items()
            if inspect.isbuiltin(f) and f.__self__ is module}


def type_error(f, *args, **kwargs):
    with pytest.raises(TypeError) as info:
        f(*args, **kwargs)
    return str(info.value)


def plural(n):
    return "" if n == 1 else "s"


@pytest.mark.parametrize("module_name", MODULES)
def test_every_exported_function_has_a_text_signature(module_name):
    functions = exported(module_name)
    assert functions
    assert [name for name, f in functions.items() if f.__text_signature__ is None] == []


@pytest.mark.parametrize("module_name", ["Zelvane", "Add_strategy_Zelvane", "zelvane_odds"])
def test_text_signature_is_what_the_parser_accepts(module_name):
    signed = {name: f for name, f in exported(module_name).items() if f.__text_signature__}
    assert signed
    for name, f in signed.items():
        parameters = list(inspect.signature(f).parameters.values())
        kinds = {p.kind for p in parameters}
        if kinds == {inspect.Parameter.POSITIONAL_ONLY}:
            assert len(parameters) == 1, name
            # The interpreter's own messages, which name the module too.
            where = f"{module_name}.{name}()"
            assert type_error(f) == f"{where} takes exactly one argument (0 given)"
            assert type_error(f, x=None) == f"{where} takes no keyword arguments"
            continue
        named = [p for p in parameters if p.kind is inspect.Parameter.POSITIONAL_OR_KEYWORD]
        rest = inspect.Parameter.VAR_POSITIONAL in kinds
        assert kinds <= {inspect.Parameter.POSITIONAL_OR_KEYWORD,
                         inspect.Parameter.VAR_POSITIONAL}, name
        required = [p for p in named if p.default is inspect.Parameter.empty]
        assert all(p.default is None for p in named[len(required):]), name
        exact = len(required) == len(named) and not rest
        assert type_error(f) == (f"{name}() takes {'exactly' if exact else 'at least'} "
                                 f"{len(required)} positional argument{plural(len(required))} "
                                 "(0 given)")
        if not rest:
            extra = len(named) + 1
            assert type_error(f, *[None] * extra) == (
                f"{name}() takes {'exactly' if exact else 'at most'} {len(named)} positional "
                f"argument{plural(len(named))} ({extra} given)")
        # Every name taken as a keyword: only the one that is no parameter is refused.
        keywords = {p.name: None for p in named}
        assert type_error(f, **keywords, not_a_parameter=None) == (
            f"{name}() got an unexpected keyword argument 'not_a_parameter'")
