#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over every C++ source the
# build compiles, with the flags of CMake's compile database, and fails on
# any finding: .clang-tidy makes every enabled check an error.
#
#     scripts/check-tidy.sh [file.cpp ...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh
ensure_debian_tool clang-tidy clang-tidy
BUILD_DIR="${ZELVANE_TIDY_BUILD_DIR:-build-tidy}"
# Configured only: the database is all clang-tidy needs.
cmake -S . -B "$BUILD_DIR" -DPython_EXECUTABLE="$(find_python312)" -DZELVANE_TEST_PROBE=ON \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
if [ "$#" -eq 0 ]; then
  # The database's own list, so that no source the build compiles is left out.
  mapfile -t sources < <("$(find_python312)" -c '
import json, sys
for entry in json.load(open(sys.argv[1])):
    print(entry["file"])
' "$BUILD_DIR/compile_commands.json" | sort -u)
else
  sources=("$@")
fi
printf '%s\0' "${sources[@]}" |
  xargs -0 -n 1 -P "${ZELVANE_TIDY_JOBS:-4}" clang-tidy -p "$BUILD_DIR" --quiet
echo "clang-tidy: ${#sources[@]} sources, no findings"
