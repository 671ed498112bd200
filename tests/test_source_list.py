"""The sources the checks read (tests/support/sources.py) are the build's:
every C++ source there is compiled by CMakeLists.txt, and every source the
build names is there, so that no file escapes the format, portability and
private-API checks, nor lies unbuilt beside the rest."""

import re

from support.paths import ROOT
from support.sources import CPP_SOURCES

# zelvane_sources(NAME a.cpp b.cpp ...): each list of sources the build names.
SOURCE_LIST = re.compile(r"^\s*zelvane_sources\(\s*\w+\s+([^)]*)\)", re.MULTILINE)


def built_sources(cmake_text):
    lines = [line.split("#", 1)[0] for line in cmake_text.splitlines()]
    return sorted(name for names in SOURCE_LIST.findall("\n".join(lines))
                  for name in names.split())


def test_the_build_compiles_every_source_the_checks_read():
    built = built_sources((ROOT / "CMakeLists.txt").read_text())
    assert built, "no zelvane_sources() list found in CMakeLists.txt"
    assert len(built) == len(set(built)), "a source named twice"
    read = sorted(str(p.relative_to(ROOT)) for p in CPP_SOURCES if p.suffix == ".cpp")
    assert built == read
