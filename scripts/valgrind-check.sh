#!/usr/bin/env bash
# Runs a representative part of the test suite under valgrind's memcheck and
# fails on any error that the modules' own code makes:
# invalid reads or writes, uses of uninitialised values, bad frees, and
# memory lost for good. The interpreter's own reports are suppressed
# (tools/valgrind-python.supp) or, where they never touch the modules,
# counted and shown but not held against them.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh
ensure_venv
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
build_modules build
OUT="${ZELVANE_VALGRIND_OUT:-build/valgrind}"
mkdir -p "$OUT"
rm -f "$OUT"/memcheck.*.xml

# Few rounds and examples: every call is some fifty times slower here.
PYTHONMALLOC=malloc HYPOTHESIS_PROFILE=sanitize ZELVANE_LEAK_SCALE=0.02 \
  valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite \
  --errors-for-leak-kinds=definite --track-origins=yes --num-callers=40 \
  --suppressions=tools/valgrind-python.supp --trace-children=no \
  --xml=yes --xml-file="$OUT/memcheck.%p.xml" \
  "$VENV/bin/python" -m pytest -q -p no:cacheprovider \
  tests/reliability/test_leak_loops.py tests/reliability/test_fuzz_arguments.py \
  tests/reliability/test_faults.py tests/strategy/test_hostile.py \
  tests/installer/test_insertion.py tests/installer/test_removal.py "$@"

"$VENV/bin/python" - "$OUT" <<'PY'
import glob
import sys
import xml.etree.ElementTree as ET

OURS = ("Zelvane.", "Add_strategy_Zelvane.", "_zelvane_probe.")
# The modules' own errors stand near the top of the stack: the faulting
# frame, or the allocation a module made through one or two interpreter
# calls. Deeper down a module's frame only means that it was running, for
# example importing tkinter, whose own start-up the interpreter keeps.
NEAR = 10


def ours(frame):
    return frame.findtext("obj", "").rsplit("/", 1)[-1].startswith(OURS)


found, interpreter = [], 0
def reports(folder):
    """The reports of processes that ran Python to the end; a process forked
    only to start another program leaves an unfinished one."""
    for path in glob.glob(f"{folder}/memcheck.*.xml"):
        try:
            yield ET.parse(path).getroot()
        except ET.ParseError:
            continue


for root in reports(sys.argv[1]):
    for error in root.iter("error"):
        frames = [f for f in error.findall("./stack/frame")[:NEAR] if ours(f)]
        if not frames:
            interpreter += 1
            continue
        what = error.findtext("what") or error.findtext("./xwhat/text") or ""
        at = frames[0]
        found.append(f"{error.findtext('kind')}: {what} at {at.findtext('fn', '?')} "
                     f"({at.findtext('file', '?')}:{at.findtext('line', '?')})")
print(f"valgrind: {len(found)} errors in the modules' code, "
      f"{interpreter} in the interpreter's own")
for line in found:
    print("  " + line)
sys.exit(1 if found else 0)
PY
