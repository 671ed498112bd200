#!/usr/bin/env bash
# Compiles every C++ source of the project for Windows x64 with Debian's
# mingw-w64 cross compiler, warnings as errors, against the interpreter's own
# headers and tools/windows/pyconfig.h, the project's statement of the
# Windows facts (32-bit long, 64-bit pointers, imported interpreter symbols,
# an exported module init). Nothing is linked or run: this shows only that
# the sources compile for that platform.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh
ensure_debian_tool x86_64-w64-mingw32-g++-win32 g++-mingw-w64-x86-64-win32
CXX=x86_64-w64-mingw32-g++-win32

# Python.h includes "pyconfig.h" from its own folder first: the headers are
# copied without the Linux one, so that only the Windows one can be found.
include="$("$(find_python312)" -c 'import sysconfig; print(sysconfig.get_paths()["include"])')"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$include" "$work/python"
rm "$work/python/pyconfig.h"

mapfile -t sources < <(find strategy installer tests/probe -name '*.cpp' | sort)
compile() {
  "$CXX" -std=c++20 -Wall -Wextra -Werror -ffp-contract=off -c -o /dev/null \
    -I "$work/python" -I tools/windows -I . "$1"
}
export -f compile
export CXX work
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -I{} bash -c 'compile "$1" || { echo "failed: $1" >&2; exit 255; }' _ {}
echo "Windows x64 compile-only pass: ${#sources[@]} sources compiled"
