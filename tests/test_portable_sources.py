"""The C++ sources build for Windows and with compilers other than GCC: no
POSIX-only header or call, no GCC-only construct unless a preprocessor branch
on the compiler or platform gives the other compilers their own spelling, and
no constant that needs a 64-bit `long` (it is 32 bits on Windows x64)."""

import re

import pytest

from support.paths import ROOT
from support.sources import CPP_SOURCES as SOURCES


POSIX_HEADERS = re.compile(
    r"#\s*include\s*<(unistd|pthread|dlfcn|fcntl|dirent|termios|poll|pwd|grp|spawn|strings"
    r"|libgen|glob|sched|semaphore|syslog|execinfo|cpuid|x86intrin|sys/[\w/]+|netinet/\w+"
    r"|arpa/\w+)\.h>")
POSIX_CALLS = re.compile(
    r"(?<![\w.>:])(fork|execv|execvp|execve|waitpid|pipe|dup2|mmap|munmap|mprotect|sysconf"
    r"|getpid|getppid|getuid|geteuid|kill|sigaction|setenv|unsetenv|usleep|nanosleep"
    r"|clock_gettime|gettimeofday|realpath|dlopen|dlsym|posix_memalign|strcasecmp"
    r"|strncasecmp|pthread_\w+)\s*\(")
GCC_ONLY = re.compile(
    r"__attribute__|\[\[\s*gnu::|__builtin_\w+|__int128|__asm__|\basm\s*(volatile\s*)?\(|"
    r"#\s*pragma\s+GCC|__extension__|\b__typeof__\b|\btypeof\s*\(|__PRETTY_FUNCTION__|"
    r"__restrict__|__label__|__get_cpuid\w*|__cpuid_count|\(\{[^{}]*;[^{}]*\}\)|"
    r"\bcase\b[^:\n]*\.\.\.")
# The macros a branch for another compiler or platform tests.
BRANCH_MACROS = re.compile(
    r"\b(_MSC_VER|__GNUC__|__clang__|_WIN32|_WIN64|__MINGW\d+__|__unix__|__linux__|__APPLE__)\b")
WIDE_LONG = re.compile(
    r"\b1[uU]?[lL]\s*<<\s*(\d+)|sizeof\s*\(\s*(unsigned\s+)?long\s*\)\s*==\s*8|"
    r"\b(0[xX][0-9a-fA-F']+|\d[\d']*)([uU]?[lL]|[lL][uU])\b")

# Comments, string and character literals (raw strings included), blanked
# to spaces with their line breaks kept, so that only code is searched and
# line numbers still hold.
LITERALS = re.compile(
    r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(\\.|[^"\\\n])*"|\'(\\.|[^\'\\\n])+\'',
    re.DOTALL)


def code_only(text):
    def blank(match):
        kept = match.group(0)
        if kept.startswith('"') and text[:match.start()].rstrip().endswith("include"):
            return kept  # #include "file": a header name, searched as code
        return re.sub(r"[^\n]", " ", kept)

    return LITERALS.sub(blank, text)


def portable_lines(lines):
    """The numbers of the lines that stand in a preprocessor conditional with
    another branch and a condition on the compiler or platform."""
    stack, covered = [], set()
    for number, line in enumerate(lines, 1):
        directive = re.match(r"\s*#\s*(if|ifdef|ifndef|elif|else|endif)\b(.*)", line)
        if directive:
            kind, condition = directive.groups()
            if kind in ("if", "ifdef", "ifndef"):
                stack.append({"start": number, "branches": 1,
                              "on_compiler": bool(BRANCH_MACROS.search(condition))})
            elif kind in ("elif", "else") and stack:
                stack[-1]["branches"] += 1
                stack[-1]["on_compiler"] |= bool(BRANCH_MACROS.search(condition))
            elif kind == "endif" and stack:
                frame = stack.pop()
                if frame["branches"] > 1 and frame["on_compiler"]:
                    covered.update(range(frame["start"], number + 1))
    return covered


def wide_long(match):
    shift, _, number, suffix = match.groups()
    if match.group(0).startswith("sizeof"):
        return True
    if shift is not None:
        return int(shift) >= 31
    digits = number.replace("'", "")
    value = int(digits, 8) if re.fullmatch(r"0\d+", digits) else int(digits, 0)
    return value > (0xFFFFFFFF if "u" in suffix.lower() else 0x7FFFFFFF)


def findings(text):
    """(line, what) for each non-portable construct outside a portable branch."""
    code = code_only(text)
    lines = code.split("\n")
    covered = portable_lines(lines)
    found = []
    for number, line in enumerate(lines, 1):
        for rule, pattern in (("POSIX-only header", POSIX_HEADERS),
                              ("POSIX-only call", POSIX_CALLS), ("GCC-only construct", GCC_ONLY)):
            if number not in covered:
                found.extend((number, f"{rule}: {match.group(0).strip()}")
                             for match in pattern.finditer(line))
        found.extend((number, f"needs a 64-bit long: {match.group(0).strip()}")
                     for match in WIDE_LONG.finditer(line) if wide_long(match))
    return found


@pytest.mark.parametrize("source, flagged", [
    ("#include <unistd.h>\n", True),
    ("#include <sys/stat.h>\n", True),
    ("#include <cpuid.h>\n", True),
    ("#include <cstdint>\n#include \"common/ref.hpp\"\n", False),
    ("int f() { return getpid(); }\n", True),
    ("auto pid = pyx::call_method<\"getpid\">(os);\n", False),
    ("bool close();\nvoid g() { lease_.close(); }\n", False),
    ("[[gnu::noinline]] void refill();\n", True),
    ("__attribute__((hot)) void f();\n", True),
    ("int n = __builtin_popcount(x);\n", True),
    ("auto v = ({ int y = 1; y; });\n", True),
    ("switch (n) { case 1 ... 5: break; }\n", True),
    ("#pragma GCC diagnostic push\n", True),
    ("// __attribute__ in a comment, getpid() too\n", False),
    ('const char* s = "[[gnu::noinline]] __builtin_trap()";\n', False),
    ('const char* s = R"(<div class="x">fork()</div>)";\n', False),
    ("#if defined(_MSC_VER)\n#define NOINLINE __declspec(noinline)\n#else\n"
     "#define NOINLINE [[gnu::noinline]]\n#endif\n", False),
    ("#if defined(__GNUC__)\n#define NOINLINE [[gnu::noinline]]\n#endif\n", True),
    ("#if defined(FAST)\n__asm__(\"nop\");\n#else\nint x;\n#endif\n", True),
    ("#ifdef _WIN32\n#include <windows.h>\n#else\n#include <unistd.h>\n#endif\n", False),
    ("constexpr long kTop = 1L << 40;\n", True),
    ("constexpr long kTop = 1L << 20;\n", False),
    ("constexpr long kBig = 4294967296L;\n", True),
    ("constexpr unsigned long kMask = 0xFFFFFFFFUL;\n", False),
    ("constexpr long long kBig = 4294967296LL;\n", False),
    ("static_assert(sizeof(long) == 8);\n", True),
])
def test_the_check_tells_portable_from_not(source, flagged):
    assert bool(findings(source)) == flagged, findings(source)


def test_sources_are_portable():
    assert SOURCES, "no sources found"
    found = [f"{path.relative_to(ROOT)}:{line}: {what}"
             for path in SOURCES for line, what in findings(path.read_text())]
    assert not found, "\n".join(found)
