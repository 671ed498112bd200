"""Finding the built modules and putting the host stand-in where the
strategy module looks for its host."""
import importlib
import os
import sys

HOST_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(HOST_DIR)


class ModuleProblem(Exception):
    pass


BUILD = "cmake -S . -B build && cmake --build build"
# What to do when a module does not load, by module; the host tools' module
# (the strategy's rules and the odds model) is built with the source tree
# only, so an installed package never has it.
HOW_TO_GET = {
    "zelvane_odds": ("the host tools' module of the strategy's rules and odds is not part of the "
                     f"installed packages: build it from the source tree ({BUILD}) and set "
                     "ZELVANE_BUILD_DIR to that build folder"),
}


def build_dir():
    return os.path.abspath(os.environ.get("ZELVANE_BUILD_DIR") or os.path.join(ROOT, "build"))


# Modules that import none of the host's: only the build folder is put first
# for them, so that loading them leaves the host's modules where they were.
NO_HOST = ("zelvane_odds",)


def prepare_path(with_host=True):
    for path in (build_dir(), HOST_DIR) if with_host else (build_dir(),):
        while path in sys.path:
            sys.path.remove(path)
        sys.path.insert(0, path)


def load(name, entry_points=()):
    prepare_path(with_host=name not in NO_HOST)
    try:
        module = importlib.import_module(name)
    except ImportError as error:
        how = HOW_TO_GET.get(name, f"build it first: {BUILD}")
        raise ModuleProblem(f"cannot load {name} from {build_dir()} ({error}); {how}") from None
    missing = [e for e in entry_points if not hasattr(module, e)]
    if missing:
        raise ModuleProblem(f"this build of {name} has no {', '.join(missing)}")
    if name == "Zelvane":
        host = os.path.dirname(os.path.abspath(sys.modules["Merovan"].__file__))
        if host != HOST_DIR:
            raise ModuleProblem(f"Zelvane is bound to a Merovan from {host}, not the stand-in")
    return module
