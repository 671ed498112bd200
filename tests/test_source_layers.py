"""The native folders read as layers: a module's folder includes its own
headers, the rules and the common layer, and nothing of another module, so
that what two modules share is a rule written once in rules/."""
import re

import pytest

from support.paths import ROOT

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
# Folder -> the folders its sources may include from.
ALLOWED = {
    "common": {"common"},
    "rules": {"rules", "common"},
    "strategy": {"strategy", "rules", "common"},
    "installer": {"installer", "rules", "common"},
    "odds": {"odds", "rules", "common"},
}


@pytest.mark.parametrize("folder", sorted(ALLOWED))
def test_folder_includes_only_its_layers(folder):
    sources = sorted((ROOT / folder).rglob("*.[ch]pp"))
    assert sources
    stray = [f"{path.relative_to(ROOT)}: {name}"
             for path in sources for name in INCLUDE.findall(path.read_text())
             if name.split("/")[0] not in ALLOWED[folder]]
    assert stray == []
