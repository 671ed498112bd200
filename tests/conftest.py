import contextlib
import io
import os
import sys

import pytest
from hypothesis import settings

from support.paths import FAKE_HOST, MODULE_PATH

# The suite's runs draw the same examples every time, with no time limit per
# example, so that a loaded machine or a new draw cannot turn a run red; fewer
# examples where every call is slow (the sanitizer run); many more, freshly
# drawn, for a long fuzzing session.
settings.register_profile("suite", deadline=None, derandomize=True)
settings.register_profile("sanitize", max_examples=25, deadline=None, derandomize=True)
settings.register_profile("thorough", max_examples=5000, deadline=None)
settings.load_profile(os.environ.get("HYPOTHESIS_PROFILE", "suite"))

for path in [*MODULE_PATH, str(FAKE_HOST)]:
    if path not in sys.path:
        sys.path.insert(0, path)


@pytest.fixture(scope="session")
def zelvane():
    import Zelvane

    return Zelvane


@pytest.fixture(scope="session")
def installer():
    """Imported once; its run finds no page beside the built module and tells
    so by printing, which is kept out of the test log."""
    with contextlib.redirect_stdout(io.StringIO()):
        import Add_strategy_Zelvane
    return Add_strategy_Zelvane


@pytest.fixture
def host():
    import Merovan

    Merovan.reset()
    yield Merovan
    Merovan.reset()
