"""File permissions that hold even for the superuser.

Root's override of them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) is taken
out of the capabilities of the calling thread. Any user may drop a
capability, so the same code runs as root (as in CI) and as anyone else:
for a user without the override there is simply nothing to drop."""

import contextlib
import ctypes
import sys
from pathlib import Path

OVERRIDES = (1 << 1) | (1 << 2)  # CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH
CHOWN = 1 << 0  # CAP_CHOWN: giving a file to another owner or group
_CAPABILITY_VERSION_3 = 0x20080522
_RUNNER = Path(__file__).with_name("without_override.py")


class _Header(ctypes.Structure):
    _fields_ = [("version", ctypes.c_uint32), ("pid", ctypes.c_int)]


class _Sets(ctypes.Structure):
    _fields_ = [("effective", ctypes.c_uint32), ("permitted", ctypes.c_uint32),
                ("inheritable", ctypes.c_uint32)]


def _capabilities(call, sets=None):
    libc = ctypes.CDLL(None, use_errno=True)
    sets = sets if sets is not None else (_Sets * 2)()
    if getattr(libc, call)(ctypes.byref(_Header(_CAPABILITY_VERSION_3, 0)), sets) != 0:
        errno = ctypes.get_errno()
        raise OSError(errno, f"{call}: {__import__('os').strerror(errno)}")
    return sets


def drop_override(for_good=False, capabilities=OVERRIDES):
    """Takes `capabilities` (root's override of file permissions unless
    told otherwise) out of this thread's effective set, and with `for_good`
    out of its permitted set too; returns the sets it had."""
    before = _capabilities("capget")
    after = _capabilities("capget")
    after[0].effective &= ~capabilities
    if for_good:
        after[0].permitted &= ~capabilities
        after[0].inheritable &= ~capabilities
    _capabilities("capset", after)
    return before


@contextlib.contextmanager
def override_dropped(capabilities=OVERRIDES):
    """Within the block, this thread has none of `capabilities`: by default
    its file accesses are checked against the permission bits. Elsewhere
    than Linux there is no override to drop."""
    if not sys.platform.startswith("linux"):
        yield
        return
    before = drop_override(capabilities=capabilities)
    try:
        yield
    finally:
        _capabilities("capset", before)


def without_override(argv):
    """`argv`, a command of this interpreter (`python -m module ...` or
    `python -c code ...`), run with the override dropped for good before the
    module or code starts (the superuser gets every capability back at an
    exec, so the drop is made in the process that runs the code)."""
    python, *args = map(str, argv)
    return [python, str(_RUNNER), *args]
