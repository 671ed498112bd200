import sys

import pytest

from paths import BUILD, FAKE_HOST

for path in (BUILD, FAKE_HOST):
    if str(path) not in sys.path:
        sys.path.insert(0, str(path))


@pytest.fixture(scope="session")
def zelvane():
    import Zelvane

    return Zelvane


@pytest.fixture
def host():
    import Merovan

    Merovan.reset()
    yield Merovan
    Merovan.reset()
