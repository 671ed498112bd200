#!/usr/bin/env bash
# Builds both modules with Debian's clang, warnings as errors with clang's
# conversion warnings on (among them the narrowings a 32-bit `long` would
# break), into build-clang/, and runs the native-code tests (NATIVE_TESTS of
# scripts/env.sh) against that build. Clang evaluates a call's arguments in
# another order than GCC, so a call whose arguments are not sequenced shows
# here.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh
ensure_venv
ensure_debian_tool clang++ clang
BUILD_DIR="${ZELVANE_CLANG_BUILD_DIR:-build-clang}"
CXX=clang++ build_modules "$BUILD_DIR"
grep -q "^CMAKE_CXX_COMPILER:FILEPATH=.*clang++" "$BUILD_DIR/CMakeCache.txt" || {
  echo "$BUILD_DIR was configured with another compiler; remove it" >&2
  exit 1
}
ZELVANE_BUILD_DIR="$PWD/$BUILD_DIR" "$VENV/bin/python" -m pytest -q -p no:cacheprovider "${NATIVE_TESTS[@]}" "$@"
