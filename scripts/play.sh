#!/usr/bin/env bash
# The main job: builds the modules and shows them at work against the host
# stand-in.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh
ensure_venv
build_modules build
PYTHONPATH="build:tests/fake_host${PYTHONPATH:+:$PYTHONPATH}" "$VENV/bin/python" - "$@" <<'PY'
import random
import Zelvane

random.seed(7)
history = [random.randint(0, 36) for _ in range(20)]
print("latest results:", history)
first = Zelvane.get_missed_corner(history)
second = Zelvane.get_missed_corner(history, exclude_corners=[first])
print("coldest corner:", first, "then:", second)
print("splits completing six corners:",
      Zelvane.get_corner_splits([1, 2, 4, 5, 8, 9, 11, 12, 13, 14, 16, 17,
                                 20, 21, 23, 24, 25, 26, 28, 29, 32, 33, 35, 36]))
PY
