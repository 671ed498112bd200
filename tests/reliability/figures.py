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
    target = os.environ.get("ZELVANE_FIGURES")
    if not target:
        return
    with open(target, "w") as out:
        json.dump({
            "fuzz_cases": {f"{name}: {outcome}": n
                           for (name, outcome), n in sorted(fuzz_cases.items())},
            "leak_growth": dict(sorted(leak_growth.items())),
            "faults": {f"{kind}: {state}": n for (kind, state), n in sorted(faults.items())},
        }, out, indent=1)
