"""The project's C++ files, as every check of the sources reads them: the
modules' folders and the test probe's. tests/test_source_list.py holds this
list to the build's own."""

from support.paths import ROOT

# The folders of the modules' sources and headers.
MODULE_FOLDERS = ("common", "rules", "strategy", "installer", "odds")
# The probe module, built for the tests only.
PROBE_FOLDER = "tests/probe"


def cpp_files(*folders):
    return sorted(p for folder in folders for p in (ROOT / folder).rglob("*.[ch]pp"))


# What the modules are built from.
MODULE_SOURCES = cpp_files(*MODULE_FOLDERS)
# Everything the build compiles or includes.
CPP_SOURCES = cpp_files(*MODULE_FOLDERS, PROBE_FOLDER)
