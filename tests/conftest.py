import os
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parent.parent
BUILD = Path(os.environ.get("ZELVANE_BUILD_DIR", ROOT / "build"))
FAKE_HOST = Path(__file__).resolve().parent / "fake_host"

for path in (BUILD, FAKE_HOST):
    if str(path) not in sys.path:
        sys.path.insert(0, str(path))


@pytest.fixture
def zelvane():
    import Zelvane

    return Zelvane


@pytest.fixture
def host():
    import Merovan

    Merovan.reset()
    yield Merovan
    Merovan.reset()
