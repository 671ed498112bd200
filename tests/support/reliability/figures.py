"""Figures the reliability tests gather for docs/reliability.md.

Set ZELVANE_FIGURES to a file name and the session writes what it measured
there as JSON: fuzz cases run per entry point (by outcome), leak growth per entry point,
faults injected and survived.
"""

import collections
import json
import os

fuzz_cases = collections.Counter()
leak_growth = {}
faults = collections.Counter()


def fuzz_case(entry_point, outcome):
    fuzz_cases[(entry_point, outcome)] += 1


def fault(kind, survived):
    faults[(kind, "survived" if survived else "lost")] += 1


def write():
    """Adds this session's figures to the file; a later session's figure for
    the same entry replaces an earlier one."""
    target = os.environ.get("ZELVANE_FIGURES")
    if not target:
        return
    figures = {"fuzz_cases": {}, "leak_growth": {}, "faults": {}}
    if os.path.exists(target):
        with open(target) as earlier:
            figures.update(json.load(earlier))
    figures["fuzz_cases"].update({f"{name}: {outcome}": n
                                  for (name, outcome), n in fuzz_cases.items()})
    figures["leak_growth"].update(leak_growth)
    figures["faults"].update({f"{kind}: {state}": n for (kind, state), n in faults.items()})
    with open(target, "w") as out:
        json.dump({k: dict(sorted(v.items())) for k, v in figures.items()}, out, indent=1)
