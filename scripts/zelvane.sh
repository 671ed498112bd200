#!/usr/bin/env bash
# The command line of the host stand-in (its commands: zelvane.sh --help),
# after making sure the modules are built, and the packages of
# requirements-host.txt installed from PyPI. Paths
# the user gives are taken from the folder the command is run in; the
# records go to zelvane-data/ in the repository unless told otherwise.
set -euo pipefail
CALLER="$PWD"
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
source scripts/env.sh
case "$VENV" in /*) ;; *) VENV="$ROOT/$VENV" ;; esac
make_venv
ensure_requirements requirements-host.txt
build_modules build
export ZELVANE_DATA_DIR="${ZELVANE_DATA_DIR:-$ROOT/zelvane-data}"
export ZELVANE_BUILD_DIR="${ZELVANE_BUILD_DIR:-$ROOT/build}"
cd "$CALLER"
PYTHONPATH="$ROOT/host${PYTHONPATH:+:$PYTHONPATH}" exec "$VENV/bin/python" -m zelvane_host "$@"
