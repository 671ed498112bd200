#!/usr/bin/env bash
# Python lint and types with the settings of pyproject.toml, by the ruff
# and mypy that requirements-test.txt pins.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh
ensure_venv
"$VENV/bin/ruff" check host tests bench
"$VENV/bin/mypy"
