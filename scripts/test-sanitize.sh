#!/usr/bin/env bash
# Builds both modules with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ and runs the native-code tests (NATIVE_TESTS of
# scripts/env.sh) against that build, the interpreter preloading the
# sanitizer runtime.
#
# Leaks are checked in two ways:
# - the native-code tests, then a leak check while the interpreter is still alive:
#   everything the interpreter owns is reachable from its state then, so
#   only the interpreter's own bookkeeping is suppressed
#   (tools/lsan-python-live.supp) and any number or string a module leaked
#   shows;
# - the leak loops of tests/reliability again, checked after finalisation,
#   which also shows objects the modules kept alive past their owners; the
#   interpreter's own immortal strings are suppressed there
#   (tools/lsan-python.supp).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh
ensure_venv
BUILD_DIR="${ZELVANE_ASAN_BUILD_DIR:-build-asan}"
build_modules "$BUILD_DIR" -DZELVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo

runtime() {
  local lib
  lib="$(${CXX:-g++} -print-file-name="$1")"
  [ -f "$lib" ] || { echo "sanitizer runtime $1 not found" >&2; exit 1; }
  echo "$lib"
}

export ZELVANE_BUILD_DIR="$PWD/$BUILD_DIR"
export LD_PRELOAD="$(runtime libasan.so):$(runtime libubsan.so)${LD_PRELOAD:+:$LD_PRELOAD}"
# Every allocation through malloc, so that the sanitizer sees each object.
export PYTHONMALLOC=malloc
# intercept_tls_get_addr=0: this runtime's __tls_get_addr hook takes any
# dynamic TLS block that lands 16 bytes into a page for an old glibc header
# and reads the two words before it; when a malloc'd block lands there by
# chance, the leak check's thread tracer dies on SIGSEGV ("Tracer caught
# signal 11") and the run fails with no leak found. The interpreter loads
# many shared objects with TLS, so it happens. Leaks are still found
# without the hook: dynamic TLS blocks are heap blocks reachable from the
# thread's DTV.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1:intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# Fewer generated examples: every call is several times slower here.
export HYPOTHESIS_PROFILE="${HYPOTHESIS_PROFILE:-sanitize}"

LIVE_LSAN_OPTIONS="leak_check_at_exit=0:suppressions=$PWD/tools/lsan-python-live.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

echo "== the live leak check finds an integer leaked on purpose"
# Guards the options above: a check that finds nothing proves nothing.
LSAN_OPTIONS="$LIVE_LSAN_OPTIONS" "$VENV/bin/python" - 2>/dev/null <<'PY'
import ctypes
import sys

new_int = ctypes.pythonapi.PyLong_FromLong
new_int.restype = ctypes.c_void_p
new_int.argtypes = [ctypes.c_long]
new_int(10**12)  # the address is dropped: one reference nobody owns
leaks = ctypes.CDLL(None).__lsan_do_recoverable_leak_check()
if not leaks:
    print("LeakSanitizer missed an integer leaked on purpose")  # stderr is hidden
    sys.exit(1)
PY

echo "== native-code tests, leaks checked before finalisation"
# The browser test drives a separate program that cannot run with the
# sanitizer runtime preloaded; it loads no module of ours.
LSAN_OPTIONS="$LIVE_LSAN_OPTIONS" \
  "$VENV/bin/python" - -q -p no:cacheprovider --ignore=tests/installer/test_page_in_browser.py \
  "${NATIVE_TESTS[@]}" "$@" <<'PY'
import ctypes
import sys

import pytest

status = pytest.main(sys.argv[1:])
sys.stdout.flush()
sys.stderr.flush()
leaks = ctypes.CDLL(None).__lsan_do_recoverable_leak_check()
if leaks:
    print("LeakSanitizer: leaks found while the interpreter was alive", file=sys.stderr)
sys.exit(int(status) or (1 if leaks else 0))
PY

echo "== leak loops, leaks checked after finalisation"
ZELVANE_LEAK_SCALE="${ZELVANE_LEAK_SCALE:-0.5}" \
LSAN_OPTIONS="suppressions=$PWD/tools/lsan-python.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
  "$VENV/bin/python" -m pytest -q -p no:cacheprovider tests/reliability/test_leak_loops.py
