"""The host package reads as layers: every import runs down them, within a
layer or to one below, never back up, and no chain of imports comes back
to where it began. Imports inside functions count too."""
import ast
from pathlib import Path

import pytest

PACKAGE = Path(__file__).resolve().parents[2] / "host" / "zelvane_host"
# Top first. `__main__` runs the command line; nothing else may import it.
LAYERS = ("__main__", "cli", "commands", "render", "services", "analysis", "utils", "settings",
          "table")
TOP = {"__init__": "__main__", "__main__": "__main__"}


def module_names(root):
    """Dotted name (below the package) -> file, for each module of the package."""
    names = {}
    for path in sorted(root.rglob("*.py")):
        parts = path.relative_to(root).with_suffix("").parts
        if parts[-1] == "__init__" and len(parts) > 1:
            parts = parts[:-1]
        names[".".join(parts)] = path
    return names


def resolve(name, node, package, modules):
    """The package's modules an import statement in module `name` reads: for
    `from X import a`, the module X.a when there is one, else X itself."""
    if isinstance(node, ast.Import):
        choices = [[alias.name] for alias in node.names]
    else:
        base = node.module or ""
        if node.level:
            here = name.split(".") if package else name.split(".")[:-1]
            base = ".".join(["zelvane_host", *here[:len(here) - node.level + 1], base]).strip(".")
        choices = [[f"{base}.{alias.name}", base] for alias in node.names]
    found = set()
    for targets in choices:
        inside = [t.removeprefix("zelvane_host.") for t in targets
                  if t.startswith("zelvane_host.")]
        found.update([t for t in inside if t in modules][:1])
    return found


def import_graph(root):
    modules = module_names(root)
    graph = {}
    for name, path in modules.items():
        tree = ast.parse(path.read_text(encoding="utf-8"), str(path))
        package = path.name == "__init__.py"
        graph[name] = {t for node in ast.walk(tree)
                       if isinstance(node, (ast.Import, ast.ImportFrom))
                       for t in resolve(name, node, package, modules)} - {name}
    return graph


def layer(name):
    head = name.split(".")[0]
    return TOP.get(head, head)


def upward(graph, layers):
    """(importer, imported) for each import not running down the layers."""
    rank = {name: i for i, name in enumerate(layers)}
    return sorted((a, b) for a, targets in graph.items() for b in targets
                  if layer(b) in rank and layer(a) in rank and rank[layer(b)] < rank[layer(a)])


def outside(graph, layers):
    return sorted(name for name in graph if layer(name) not in layers)


def cycles(graph):
    """One cycle through each strongly connected group of modules."""
    found, state = [], {}

    def visit(node, path):
        state[node] = "open"
        path.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                found.append(path[path.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt, path)
        path.pop()
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node, [])
    return found


def test_the_package_has_no_cycle_and_no_import_up_its_layers():
    graph = import_graph(PACKAGE)
    assert len(graph) > 20 and any(graph.values())  # the walk sees the package
    assert outside(graph, LAYERS) == [], "modules in no layer: put each in one of " + str(LAYERS)
    assert upward(graph, LAYERS) == []
    assert cycles(graph) == []
    assert [a for a, targets in graph.items() for b in targets
            if layer(b) == "cli" and layer(a) != "cli" and a != "__main__"] == []


def write(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


FAULTS = {
    "cycle through a function's import": (
        {"commands/__init__.py": "", "commands/a.py": "def f():\n    from . import b\n",
         "commands/b.py": "from .a import f\n"},
        lambda g: cycles(g) == [["commands.a", "commands.b", "commands.a"]]),
    "import back up, relative": (
        {"table/__init__.py": "", "cli/__init__.py": "", "cli/main.py": "",
         "table/chips.py": "from ..cli import main\n"},
        lambda g: upward(g, LAYERS) == [("table.chips", "cli.main")]),
    "import back up, absolute": (
        {"utils/__init__.py": "", "services/__init__.py": "", "services/clock.py": "",
         "utils/money.py": "import zelvane_host.services.clock\n"},
        lambda g: upward(g, LAYERS) == [("utils.money", "services.clock")]),
    "module in no layer": (
        {"rules.py": "", "analysis/__init__.py": "", "analysis/stops.py": "from .. import rules\n"},
        lambda g: outside(g, LAYERS) == ["rules"] and g["analysis.stops"] == {"rules"}),
}


@pytest.mark.parametrize("files, caught", FAULTS.values(), ids=FAULTS)
def test_the_graph_catches_each_fault(tmp_path, files, caught):
    write(tmp_path, {"__init__.py": "", **files})
    assert caught(import_graph(tmp_path))
