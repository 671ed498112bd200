#!/usr/bin/env bash
# Compiles every C++ source of the project for Windows x64 with Debian's
# mingw-w64 cross compiler (installed when missing), with the flags the
# CMake build gives it, against the interpreter's own headers and
# tools/windows/pyconfig.h (scripts/compile-only.py says more). Nothing is
# linked or run: this shows that the sources compile for that platform, no
# more.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh
ensure_debian_tool x86_64-w64-mingw32-g++-win32 g++-mingw-w64-x86-64-win32
exec "$(find_python312)" scripts/compile-only.py windows
