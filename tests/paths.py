"""Where the suite finds the built modules and the fake host."""

import os
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = Path(os.environ.get("ZELVANE_BUILD_DIR", ROOT / "build")).resolve()
FAKE_HOST = Path(__file__).resolve().parent / "fake_host"
