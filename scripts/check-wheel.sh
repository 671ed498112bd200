#!/usr/bin/env bash
# The packaging as a new user meets it:
# - `cmake --install` of a build with the probe module installs the two
#   modules and nothing else;
# - `pip wheel .` gives a CPython 3.12 wheel holding exactly the two modules;
# - that wheel, installed into a fresh 3.12 virtual environment, passes the
#   module tests, run from a copy outside the source tree
#   (scripts/test-installed.py);
# - `pip wheel ./host` gives the host package's wheel: the odds model, the
#   stand-in's Python package and the two host modules, none of the plug-in's;
# - `pip install . ./host`, as a clone's user runs it, in another fresh
#   virtual environment, gives a `zelvane` command whose every subcommand
#   works, run away from the source tree; ZELVANE_DEBUG shows a failure's
#   traceback.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh
python="$(find_python312)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

build_modules build
cmake --install build --prefix "$work/prefix" >/dev/null

"$python" -m venv "$work/venv"
"$work/venv/bin/python" -m pip wheel -q --disable-pip-version-check --no-deps -w "$work/dist" .

"$python" - "$work/prefix" "$work/dist" <<'PY'
import pathlib
import sys
import sysconfig
import zipfile

suffix = sysconfig.get_config_var("EXT_SUFFIX")
modules = sorted(name + suffix for name in ("Add_strategy_Zelvane", "Zelvane"))

installed = sorted(str(p.relative_to(sys.argv[1])) for p in pathlib.Path(sys.argv[1]).rglob("*")
                   if p.is_file())
assert installed == modules, f"cmake --install installed {installed}, not {modules}"

wheels = list(pathlib.Path(sys.argv[2]).glob("*.whl"))
assert len(wheels) == 1, wheels
wheel = wheels[0]
assert "-cp312-cp312-" in wheel.name, f"not a CPython 3.12 wheel: {wheel.name}"
names = zipfile.ZipFile(wheel).namelist()
payload = sorted(n for n in names if ".dist-info/" not in n)
assert payload == modules, f"{wheel.name} holds {payload}, not {modules}"
for shadow in ("Merovan", "Live_Graph", "_zelvane_probe"):
    assert not any(shadow in n for n in names), f"{wheel.name} holds {shadow}"
print(f"cmake --install: {', '.join(installed)}")
print(f"{wheel.name}: {', '.join(payload)}")
PY

"$work/venv/bin/python" -m pip install -q --disable-pip-version-check "$work"/dist/*.whl \
  -r requirements-test.txt
"$work/venv/bin/python" scripts/test-installed.py "$@"

"$work/venv/bin/python" -m pip wheel -q --disable-pip-version-check --no-deps \
  -w "$work/host-dist" ./host
"$python" - "$work/host-dist" <<'PY'
import pathlib
import sys
import sysconfig
import zipfile

suffix = sysconfig.get_config_var("EXT_SUFFIX")
wheels = list(pathlib.Path(sys.argv[1]).glob("*.whl"))
assert len(wheels) == 1, wheels
wheel = wheels[0]
assert "-cp312-cp312-" in wheel.name, f"not a CPython 3.12 wheel: {wheel.name}"
payload = sorted(n for n in zipfile.ZipFile(wheel).namelist() if ".dist-info/" not in n)
top = sorted(n for n in payload if "/" not in n)
expected = sorted(["Live_Graph.py", "Merovan.py", "zelvane_odds" + suffix])
assert top == expected, f"{wheel.name} holds {top} at its top, not {expected}"
others = [n for n in payload if "/" in n and not n.startswith("zelvane_host/")]
assert not others, f"{wheel.name} holds {others}"
assert "zelvane_host/cli.py" in payload or "zelvane_host/cli/__init__.py" in payload, payload
assert not any("__pycache__" in n for n in payload), payload
print(f"{wheel.name}: {', '.join(top)} and zelvane_host/ "
      f"({sum(n.startswith('zelvane_host/') for n in payload)} files)")
PY

# The user's own environment, apart from the module tests': the two packages
# as a clone installs them, and every subcommand run from a folder outside
# the source tree, with nothing of the tree on the module path.
"$python" -m venv "$work/user"
"$work/user/bin/python" -m pip install -q --disable-pip-version-check . ./host
run="$work/run"
mkdir -p "$run"
cp -r host/pages "$run/pages"
mkdir -p "$run/broken-data" && : >"$run/broken-data/transcripts"
failed=0
subcommand() {
  local name="$1" check="$2"; shift 2
  local status=0
  (cd "$run" && env -u PYTHONPATH -u ZELVANE_BUILD_DIR -u ZELVANE_DEBUG -u DISPLAY \
    -u WAYLAND_DISPLAY MPLBACKEND=Agg "$work/user/bin/zelvane" "$@") \
    >"$run/$name.out" 2>"$run/$name.err" || status=$?
  if [ "$status" -ne 0 ] || ! grep -q -- "$check" "$run/$name.out"; then
    echo "installed zelvane $*: status $status, no '$check' in its output" >&2
    cat "$run/$name.out" "$run/$name.err" >&2
    failed=1
  else
    echo "installed zelvane $*: $(grep -m1 -- "$check" "$run/$name.out")"
  fi
}
subcommand play '^Outcome: ' play --seed 7 --quiet --no-window --data-dir data
subcommand estimate '^Playing the strategy: ' estimate --seed 7
subcommand best-unit '^Plot: best.png' best-unit --seed 7 --live-runs 1000 --plot best.png
subcommand odds 'mean spins' odds --live-runs 1000
subcommand advise '^Every choice loses on average' advise --live-runs 1000 --plot advise.png
subcommand install '^Installed into ' install pages
subcommand reconcile 'agree in 2 runs' reconcile --runs 2
for plot in best advise; do
  if [ ! -s "$run/$plot.png" ]; then
    echo "installed zelvane wrote no plot at $run/$plot.png" >&2
    failed=1
  fi
done
# A failure that is not the user's settings (a file where the runs'
# transcripts folder goes): one line, or with ZELVANE_DEBUG its traceback.
if (cd "$run" && env -u PYTHONPATH -u ZELVANE_BUILD_DIR ZELVANE_DEBUG=1 \
    "$work/user/bin/zelvane" reconcile --runs 1 --data-dir broken-data) \
    >/dev/null 2>"$run/debug.err" \
    || ! grep -q '^Traceback (most recent call last):' "$run/debug.err"; then
  echo "installed zelvane with ZELVANE_DEBUG=1 showed no traceback:" >&2
  cat "$run/debug.err" >&2
  failed=1
fi
[ "$failed" -eq 0 ]
