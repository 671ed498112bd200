"""The plain-Python transcriptions the other test folders keep, loaded by path
under names of their own so that folders with same-named helpers never clash."""

import importlib.util

from paths import ROOT


def load(relative, name):
    spec = importlib.util.spec_from_file_location(name, ROOT / relative)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


strategy_reference = load("tests/strategy/reference.py", "_rel_strategy_reference")
installer_reference = load("tests/installer/plain_installer.py", "_rel_installer_reference")
simulator_reference = load("tests/simulator/transcription.py", "_rel_simulator_reference")
