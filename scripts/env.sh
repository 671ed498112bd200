# Shared set-up for the project's scripts: a 3.12 virtual environment with
# the test packages, and the CMake build of both modules.
VENV="${VENV:-.venv}"

find_python312() {
  if [ -n "${PYTHON312:-}" ]; then echo "$PYTHON312"; return; fi
  local pyenv_python="$HOME/.pyenv/versions/3.12.1/bin/python3.12"
  if [ -x "$pyenv_python" ]; then echo "$pyenv_python"; return; fi
  command -v python3.12 || { echo "CPython 3.12 not found; set PYTHON312" >&2; exit 1; }
}

ensure_venv() {
  if [ ! -x "$VENV/bin/python" ]; then
    "$(find_python312)" -m venv "$VENV"
  fi
  # The test list includes the host's: a change to either installs again.
  if ! cat requirements-test.txt requirements-host.txt | cmp -s - "$VENV/.installed-requirements"; then
    "$VENV/bin/python" -m pip install -q --disable-pip-version-check -r requirements-test.txt
    cat requirements-test.txt requirements-host.txt >"$VENV/.installed-requirements"
  fi
}

# The main job needs only its runtime packages, not the test tools.
make_venv() {
  if [ ! -x "$VENV/bin/python" ]; then
    "$(find_python312)" -m venv "$VENV"
  fi
}

ensure_requirements() {
  local file="$1" marker="$VENV/.installed-$(basename "$1")"
  if ! cmp -s "$file" "$marker"; then
    "$VENV/bin/python" -m pip install -q --disable-pip-version-check -r "$file"
    cp "$file" "$marker"
  fi
}

# The tests whose subject is the modules' native code: the strategy, its
# simulator, the live run, the installer, the faults, fuzzing and leak loops
# of tests/reliability, and the host tools' odds model and rule tables. They
# are what another compiler's build (scripts/check-clang.sh) or the
# sanitizers (scripts/test-sanitize.sh) can find a fault in. The host's
# command tests drive its Python code over the same native calls, and the
# checks of the sources read no build: those run once, in the whole suite.
NATIVE_TESTS=(
  tests/strategy tests/simulator tests/live tests/installer tests/reliability
  tests/host/test_live_odds.py tests/host/test_live_exact.py tests/host/test_rules.py
)

# The scripts' builds hold the test suite's probe module beside the two.
build_modules() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -DPython_EXECUTABLE="$(find_python312)" -DZELVANE_TEST_PROBE=ON "$@" \
    >/dev/null
  cmake --build "$dir" -j "$(nproc)" >/dev/null
}

# Headless Chromium and its driver for the page test, from Debian's packages,
# installed only when missing. Where they cannot be installed the page test
# skips and says why.
ensure_browser() {
  if command -v chromium >/dev/null && command -v chromedriver >/dev/null; then return; fi
  if ! command -v apt-get >/dev/null || [ "$(id -u)" -ne 0 ]; then
    echo "chromium and chromium-driver are missing and need root's apt-get to install;" \
      "the browser test will skip" >&2
    return
  fi
  local log
  log="$(mktemp)"
  if ! { apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
      apt-get install -y -qq --no-install-recommends chromium chromium-driver; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "installing chromium failed; the browser test will skip" >&2
  fi
  rm -f "$log"
}

# A Debian package's command, installed through root's apt-get when missing.
ensure_debian_tool() {
  local command="$1"; shift
  if command -v "$command" >/dev/null; then return; fi
  if ! command -v apt-get >/dev/null || [ "$(id -u)" -ne 0 ]; then
    echo "$command is missing; install Debian's $* (needs root's apt-get)" >&2
    exit 1
  fi
  local log
  log="$(mktemp)"
  if ! { apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
      apt-get install -y -qq --no-install-recommends "$@"; } >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "installing $* failed" >&2
    exit 1
  fi
  rm -f "$log"
}
