"""Compiles every C++ source of the project without linking, with the flags
the CMake build gives it, for one of two checks:

- `windows`: for Windows x64 with Debian's mingw-w64 cross compiler, against
  the interpreter's own headers and tools/windows/pyconfig.h, the project's
  statement of the Windows facts (32-bit long, 64-bit pointers, imported
  interpreter symbols, an exported module init), with GCC's conversion
  warnings on: a value that a 32-bit long cannot hold shows there;
- `clang`: with clang and its conversion warnings, syntax only, a quick
  form of the clang build (scripts/check-clang.sh builds and tests it).

The flags come from the compile commands of a configure-only build with the
compiler family's host compiler (g++ for the first, clang++ for the other).
Run by the interpreter the modules are built for.
"""

import concurrent.futures
import json
import os
import shlex
import shutil
import subprocess
import sys
import sysconfig
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
COMPILERS = {"windows": ("g++", "x86_64-w64-mingw32-g++-win32"), "clang": ("clang++", "clang++")}
# Linux-only code generation flags, left out for Windows.
LINUX_ONLY = {"-fPIC", "-fvisibility=hidden", "-fvisibility-inlines-hidden"}
# Where long is 32 bits, a Py_ssize_t or 64-bit value put into a long loses
# its top half (clang's build shows sign changes).
NARROWING = ["-Wconversion", "-Wno-sign-conversion"]


def configure(build, host_compiler):
    subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), f"-DPython_EXECUTABLE={sys.executable}",
                    f"-DCMAKE_CXX_COMPILER={host_compiler}", "-DZELVANE_TEST_PROBE=ON",
                    "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"], check=True, capture_output=True)
    return json.loads((build / "compile_commands.json").read_text())


def windows_command(args, headers, linux_include):
    out = ["-I", str(headers), "-I", str(ROOT / "tools" / "windows"), *NARROWING]
    i = 0
    while i < len(args):
        if args[i] in ("-isystem", "-I") and os.path.realpath(args[i + 1]) == linux_include:
            i += 2
            continue
        if args[i] not in LINUX_ONLY:
            out.append(args[i])
        i += 1
    return out


def main(target):
    host_compiler, compiler = COMPILERS[target]
    if shutil.which(compiler) is None:
        sys.exit(f"{compiler} is not installed")
    with tempfile.TemporaryDirectory(prefix=f"zelvane-{target}-") as work:
        work = Path(work)
        entries = configure(work / "build", host_compiler)
        if target == "windows":
            # Python.h includes "pyconfig.h" from its own folder first: the
            # headers are copied without the Linux one, so that only the
            # Windows one can be found.
            linux_include = os.path.realpath(sysconfig.get_paths()["include"])
            shutil.copytree(linux_include, work / "python")
            (work / "python" / "pyconfig.h").unlink()

        def compile_one(entry):
            args = shlex.split(entry["command"])[1:]
            at = args.index("-o")
            args[at + 1] = os.devnull
            if target == "windows":
                args = windows_command(args, work / "python", linux_include)
            else:
                args.append("-fsyntax-only")
            done = subprocess.run([compiler, *args], cwd=entry["directory"], capture_output=True,
                                  text=True)
            return entry["file"], done.returncode, done.stderr

        with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
            results = list(pool.map(compile_one, entries))
    failed = [(path, err) for path, status, err in results if status != 0]
    for path, err in failed:
        print(f"--- {os.path.relpath(path, ROOT)}\n{err}", file=sys.stderr)
    sources = len({path for path, _, _ in results})
    print(f"{target} compile-only pass: {len(results) - len(failed)} of {len(results)} "
          f"compilations ({sources} sources) clean")
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in COMPILERS:
        sys.exit(f"usage: {sys.argv[0]} {{{','.join(COMPILERS)}}}")
    sys.exit(main(sys.argv[1]))
