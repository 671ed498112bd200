"""The host stand-in's package declares the packages its pinned requirements
list, each in a range that admits the pinned version."""

import tomllib

from packaging.requirements import Requirement

from paths import ROOT


def pinned():
    lines = (ROOT / "requirements-host.txt").read_text().splitlines()
    return {Requirement(line).name: Requirement(line) for line in lines
            if line.strip() and not line.startswith(("#", "-"))}


def test_host_package_declares_its_pinned_requirements():
    project = tomllib.loads((ROOT / "host" / "pyproject.toml").read_text())["project"]
    declared = {Requirement(d).name: Requirement(d) for d in project["dependencies"]}
    pins = pinned()
    assert sorted(declared) == sorted(pins)
    for name, pin in pins.items():
        version = next(iter(pin.specifier)).version
        assert declared[name].specifier.contains(version), (name, version)
