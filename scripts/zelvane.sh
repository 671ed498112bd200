#!/usr/bin/env bash
# The command line of the host stand-in (play, estimate, best-unit,
# install DIR), after making sure the modules are built.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh
make_venv
ensure_requirements requirements-host.txt
build_modules build
PYTHONPATH="host${PYTHONPATH:+:$PYTHONPATH}" exec "$VENV/bin/python" -m zelvane_host "$@"
