"""Every variable the native modules keep beyond one call is listed, with its
lifetime, in docs/process-wide-state.md, and every name listed there exists."""

import re
from pathlib import Path

from support.sources import MODULE_SOURCES as SOURCES

ROOT = Path(__file__).resolve().parent.parent
TABLE = ROOT / "docs" / "process-wide-state.md"

# A variable at namespace scope (the sources do not indent namespaces) that
# is not constant, where it is defined: `T name = ...;`, `T name{};`, a
# pointer to constant data included.
NAMESPACE_VARIABLE = re.compile(
    r"^(?:inline |static )?(?=[A-Za-z])"
    r"(?!constexpr|using|return|typedef|namespace|struct|class|enum|template|extern|#)"
    r"(?:const [\w:<>]+\s*\*\s*|(?!const )[\w:<>, ]+?[\s*&]+)([a-z_]\w*)"
    r"(?:\[[^]]*\])*\s*(?:=[^=].*|\{.*\})?;")
# A function-local static that is not a constant.
LOCAL_STATIC = re.compile(
    r"^\s+static (?!constexpr|const |_assert|_cast)[\w:<>, ]+?[\s*&]+(\w+)\s*(?:=|;)")


def declared(line):
    if re.search(r"\bconstexpr\b", line):
        return None
    return NAMESPACE_VARIABLE.match(line) or LOCAL_STATIC.match(line)


ROW = re.compile(r"^\| `(\w+)` \| `([\w/.]+)` \|")


def in_sources():
    found = set()
    for path in SOURCES:
        for line in path.read_text().splitlines():
            match = declared(line)
            if match and "(" not in line.split("=")[0]:
                found.add((match.group(1), str(path.relative_to(ROOT))))
    return found


def test_every_process_wide_variable_is_listed_with_its_lifetime():
    listed = {m.groups() for line in TABLE.read_text().splitlines() if (m := ROW.match(line))}
    assert in_sources() == listed


def test_the_scan_finds_each_kind_of_declaration():
    lines = ["Originals& g_originals = *new Originals;", "std::array<Watched, 10> g_watched{};",
             "const Screen* g_screen = &kScalarScreen;",
             "  static Groups& groups = *new Groups;", "  static PyObject* interned = nullptr;"]
    missed = [line for line in lines
              if not declared(line)]
    assert missed == []
    constants = ["constexpr int kSpinCodes = 38;", "const pyx::Signature<4> kSimulator{",
                 "  static constexpr int kWords = 624;", "inline constexpr long kRestUnits = 20;",
                 "using pyx::Ref;", "extern const Screen* g_screen;",
                 "  static Clock::duration turn() {", "int spins_are_native(PyObject* module);"]
    assert [line for line in constants
            if declared(line)] == []
