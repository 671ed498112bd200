"""Finding the built modules and putting the host stand-in where the
strategy module looks for its host."""
import importlib
import os
import sys
from collections.abc import Iterable
from typing import Any

HOST_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ROOT = os.path.dirname(HOST_DIR)


class ModuleProblem(Exception):
    pass


BUILD = "cmake -S . -B build && cmake --build build"
# Installed, each module comes with one of the two packages, which a clone
# installs together.
PACKAGE_OF = {"Zelvane": "zelvane", "Add_strategy_Zelvane": "zelvane",
              "zelvane_odds": "zelvane-host"}


def in_source_tree() -> bool:
    return os.path.isfile(os.path.join(ROOT, "CMakeLists.txt"))


def how_to_get(name: str) -> tuple[str, str]:
    if build_dir():
        return (f"cannot load {name} from {build_dir()}",
                f"build it first: {BUILD} (ZELVANE_BUILD_DIR names a build elsewhere)")
    return (f"cannot load {name}", f"it comes with the {PACKAGE_OF.get(name, 'zelvane')} package; "
            "from the source tree, pip install . ./host installs both")


def build_dir() -> str | None:
    """The build folder to load the modules from: ZELVANE_BUILD_DIR, else the
    source tree's build/; none for an installed package."""
    chosen = os.environ.get("ZELVANE_BUILD_DIR")
    if chosen or in_source_tree():
        return os.path.abspath(chosen or os.path.join(ROOT, "build"))
    return None


# Modules that import none of the host's: only the build folder is put first
# for them, so that loading them leaves the host's modules where they were.
NO_HOST = ("zelvane_odds",)


def prepare_path(with_host: bool = True) -> None:
    folders = (build_dir(), HOST_DIR) if with_host else (build_dir(),)
    for path in (p for p in folders if p):
        while path in sys.path:
            sys.path.remove(path)
        sys.path.insert(0, path)


def load(name: str, entry_points: Iterable[str] = ()) -> Any:
    """The built module `name` (its attributes are the native module's, known
    only when it loads), checked for `entry_points`."""
    prepare_path(with_host=name not in NO_HOST)
    try:
        module = importlib.import_module(name)
    except ImportError as error:
        what, how = how_to_get(name)
        raise ModuleProblem(f"{what} ({error}); {how}") from error
    missing = [e for e in entry_points if not hasattr(module, e)]
    if missing:
        raise ModuleProblem(f"this build of {name} has no {', '.join(missing)}")
    if name == "Zelvane":
        host = os.path.dirname(os.path.abspath(sys.modules["Merovan"].__file__ or ""))
        if host != HOST_DIR:
            raise ModuleProblem(f"Zelvane is bound to a Merovan from {host}, not the stand-in")
    return module
