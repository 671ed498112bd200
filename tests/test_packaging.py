"""The two pyproject files: the host stand-in's package declares the packages
its pinned requirements list, each in a range that admits the pinned
version, and the plug-in built from the same sources; every path either
file names is there."""

import re
import tomllib
from pathlib import Path

import pytest
from packaging.requirements import Requirement

from support.paths import ROOT


def pinned():
    lines = (ROOT / "requirements-host.txt").read_text().splitlines()
    return {Requirement(line).name: Requirement(line) for line in lines
            if line.strip() and not line.startswith(("#", "-"))}


def project(name):
    return tomllib.loads((ROOT / name).read_text())["project"]


def test_host_package_declares_its_pinned_requirements():
    declared = {Requirement(d).name: Requirement(d)
                for d in project("host/pyproject.toml")["dependencies"]}
    plug_in = project("pyproject.toml")
    assert str(declared.pop(plug_in["name"]).specifier) == f"=={plug_in['version']}"
    pins = pinned()
    assert sorted(declared) == sorted(pins)
    for name, pin in pins.items():
        version = next(iter(pin.specifier)).version
        assert declared[name].specifier.contains(version), (name, version)


# The fields of a pyproject file that name a path, with what must be there,
# relative to that file's folder. Commands are checked wherever they name
# cibuildwheel's {project} (the repository) or {package} (that folder).
PATH_FIELDS = {
    "project.readme": "file",
    "project.readme.file": "file",
    "project.license.file": "file",
    "tool.scikit-build.cmake.source-dir": "CMake project",
    "tool.scikit-build.wheel.packages": "package",
}
ENTRY_POINTS = ("project.scripts.", "project.gui-scripts.")
CHECKS = {
    "file": Path.is_file,
    "CMake project": lambda path: (path / "CMakeLists.txt").is_file(),
    "package": lambda path: (path / "__init__.py").is_file(),
    "module": lambda path: path.with_suffix(".py").is_file() or (path / "__init__.py").is_file(),
}


def leaves(table, prefix=""):
    for key, value in table.items():
        if isinstance(value, dict):
            yield from leaves(value, f"{prefix}{key}.")
        else:
            for one in value if isinstance(value, list) else [value]:
                if isinstance(one, str):
                    yield f"{prefix}{key}", one


def named_paths(pyproject):
    """(field, path, what must be there) for each path the file names."""
    folder = pyproject.parent
    places = {"project": ROOT, "package": folder}
    for field, value in leaves(tomllib.loads(pyproject.read_text())):
        if field in PATH_FIELDS:
            yield field, folder / value, PATH_FIELDS[field]
        if field.startswith(ENTRY_POINTS):
            yield field, folder.joinpath(*value.split(":")[0].split(".")), "module"
        for place, rest in re.findall(r"\{(project|package)\}/(\S+)", value):
            yield field, places[place] / rest, "file"


NAMED = [(pyproject, *named) for name in ("pyproject.toml", "host/pyproject.toml")
         for pyproject in [ROOT / name] for named in named_paths(pyproject)]


@pytest.mark.parametrize("pyproject, field, path, kind", NAMED,
                         ids=[f"{p.relative_to(ROOT)}:{f}" for p, f, *_ in NAMED])
def test_every_path_a_pyproject_file_names_is_there(pyproject, field, path, kind):
    assert CHECKS[kind](path), f"{pyproject.relative_to(ROOT)}: {field} names {path}, no {kind}"


# The pre-commit hooks' repositories and the package each runs.
HOOK_PACKAGES = {"ruff-pre-commit": "ruff", "mirrors-mypy": "mypy",
                 "mirrors-clang-format": "clang-format"}


def test_pre_commit_runs_the_pinned_tools():
    """A hook of another version than CI's passes what CI fails, or the other
    way round."""
    config = (ROOT / ".pre-commit-config.yaml").read_text()
    hooks = dict(re.findall(r"repo: \S+/([\w-]+)\s+rev: v(\S+)", config))
    pins = {Requirement(line).name: next(iter(Requirement(line).specifier)).version
            for line in (ROOT / "requirements-test.txt").read_text().splitlines()
            if line.strip() and not line.startswith(("#", "-"))}
    assert sorted(hooks) == sorted(HOOK_PACKAGES)
    assert {HOOK_PACKAGES[repo]: rev for repo, rev in hooks.items()} == {
        package: pins[package] for package in HOOK_PACKAGES.values()}
