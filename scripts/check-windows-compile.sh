#!/usr/bin/env bash
# Compiles every C++ source of the project for Windows x64 with Debian's
# mingw-w64 cross compiler, against the interpreter's own headers and
# tools/windows/pyconfig.h, the project's statement of the Windows facts
# (32-bit long, 64-bit pointers, imported interpreter symbols, an exported
# module init). Each source gets the flags the CMake build gives it with GCC
# (warnings as errors, per-file instruction sets), read from the compile
# commands of a configure-only Linux build. Nothing is linked or run: this
# shows that the sources compile for that platform, no more.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh
ensure_debian_tool x86_64-w64-mingw32-g++-win32 g++-mingw-w64-x86-64-win32

python="$(find_python312)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake -S . -B "$work/linux" -DPython_EXECUTABLE="$python" -DCMAKE_CXX_COMPILER=g++ \
  -DZELVANE_TEST_PROBE=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null

# Python.h includes "pyconfig.h" from its own folder first: the headers are
# copied without the Linux one, so that only the Windows one can be found.
include="$("$python" -c 'import sysconfig; print(sysconfig.get_paths()["include"])')"
cp -r "$include" "$work/python"
rm "$work/python/pyconfig.h"

"$python" - "$work" "$include" <<'PY'
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys

work, linux_include = sys.argv[1], os.path.realpath(sys.argv[2])
CXX = "x86_64-w64-mingw32-g++-win32"
# Linux-only code generation flags; the others are the build's own.
DROPPED = {"-fPIC", "-fvisibility=hidden", "-fvisibility-inlines-hidden"}
# Where long is 32 bits, a Py_ssize_t or 64-bit value put into a long loses
# its top half: GCC's conversion warnings show that here (clang's build shows
# sign changes).
NARROWING = ["-Wconversion", "-Wno-sign-conversion"]


def windows_command(entry):
    args = shlex.split(entry["command"])[1:]
    out = [CXX, "-I", os.path.join(work, "python"), "-I", os.path.abspath("tools/windows"),
           *NARROWING]
    i = 0
    while i < len(args):
        arg = args[i]
        if arg in ("-isystem", "-I") and os.path.realpath(args[i + 1]) == linux_include:
            i += 2
            continue
        if arg == "-o":
            out += ["-o", os.devnull]
            i += 2
            continue
        if arg not in DROPPED:
            out.append(arg)
        i += 1
    return out, entry["directory"]


def compile_one(entry):
    command, directory = windows_command(entry)
    done = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    return entry["file"], done.returncode, done.stderr


entries = json.load(open(os.path.join(work, "linux", "compile_commands.json")))
with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
    results = list(pool.map(compile_one, entries))
failed = [(f, err) for f, rc, err in results if rc != 0]
for path, err in failed:
    print(f"--- {os.path.relpath(path)}\n{err}", file=sys.stderr)
sources = len({f for f, _, _ in results})
print(f"Windows x64 compile-only pass: {len(results) - len(failed)} of {len(results)} "
      f"compilations ({sources} sources) clean")
sys.exit(1 if failed else 0)
PY
