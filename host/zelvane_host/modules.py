"""Finding the built modules and putting the host stand-in where the
strategy module looks for its host."""
import importlib
import os
import sys

HOST_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(HOST_DIR)


class ModuleProblem(Exception):
    pass


def build_dir():
    return os.path.abspath(os.environ.get("ZELVANE_BUILD_DIR") or os.path.join(ROOT, "build"))


def prepare_path():
    for path in (build_dir(), HOST_DIR):
        while path in sys.path:
            sys.path.remove(path)
        sys.path.insert(0, path)


def load(name, entry_points=()):
    prepare_path()
    try:
        module = importlib.import_module(name)
    except ImportError as error:
        raise ModuleProblem(f"cannot load {name} from {build_dir()} ({error}); "
                            "build it first: cmake -S . -B build && cmake --build build") from None
    missing = [e for e in entry_points if not hasattr(module, e)]
    if missing:
        raise ModuleProblem(f"this build of {name} has no {', '.join(missing)}")
    if name == "Zelvane":
        host = os.path.dirname(os.path.abspath(sys.modules["Merovan"].__file__))
        if host != HOST_DIR:
            raise ModuleProblem(f"Zelvane is bound to a Merovan from {host}, not the stand-in")
    return module
