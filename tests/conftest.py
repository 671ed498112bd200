import os
import sys

import pytest
from hypothesis import settings

from paths import BUILD, FAKE_HOST

# Fewer generated examples where every call is slow (the sanitizer run);
# many more for a long fuzzing session.
settings.register_profile("sanitize", max_examples=25, deadline=None)
settings.register_profile("thorough", max_examples=5000, deadline=None)
settings.load_profile(os.environ.get("HYPOTHESIS_PROFILE", "default"))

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
