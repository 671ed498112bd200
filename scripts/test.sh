#!/usr/bin/env bash
# Builds both modules and runs the whole test suite on CPython 3.12, from a
# fresh machine: the virtual environment and its packages are made here.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh
ensure_venv
ensure_browser
build_modules build
"$VENV/bin/python" -m pytest -q tests "$@"
