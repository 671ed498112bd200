#!/usr/bin/env bash
# The packaging as a new user meets it:
# - `cmake --install` of a build with the probe module installs the two
#   modules and nothing else;
# - `pip wheel .` gives a CPython 3.12 wheel holding exactly the two modules;
# - that wheel, installed into a fresh 3.12 virtual environment, passes the
#   module tests, run from a copy outside the source tree
#   (scripts/test-installed.py);
# - `pip install ./host` then adds the `zelvane` command, which plays the
#   main job's run on the installed modules, reading the strategy's rules
#   from the host tools' module of the source tree's build (a folder that
#   holds that module alone, so that the strategy's come from the wheel).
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

# After the module tests, which need the host's modules absent but for their
# recording stand-ins. Built from a copy, so that the build leaves nothing in
# the source tree.
cp -r host "$work/host"
"$work/venv/bin/python" -m pip install -q --disable-pip-version-check "$work/host"
mkdir "$work/tools"
cp build/zelvane_odds*.so "$work/tools/"
(cd "$work" && ZELVANE_BUILD_DIR="$work/tools" "$work/venv/bin/zelvane" play --seed 7 --quiet --no-window --data-dir "$work/data") \
  >"$work/play.txt"
grep -q '^Outcome: ' "$work/play.txt" || { cat "$work/play.txt"; exit 1; }
echo "installed zelvane command: $(grep '^Outcome: ' "$work/play.txt")"
