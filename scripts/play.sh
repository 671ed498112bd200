#!/usr/bin/env bash
# The main job: builds the modules, then paper-trades one whole live run of
# the strategy on the simulated table with a fixed seed. Extra arguments go
# to `play` (see ./scripts/zelvane.sh play --help).
set -euo pipefail
exec "$(dirname "$0")/zelvane.sh" play --seed 7 "$@"
