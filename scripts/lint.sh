#!/usr/bin/env bash
# Python lint with the rule set of pyproject.toml, by the ruff that
# requirements-test.txt pins.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh
ensure_venv
"$VENV/bin/ruff" check tests bench
