"""Commands for which file permissions hold even when the suite runs as root."""

import os
import shlex
import shutil


def without_override(argv):
    """`argv` run so that file permissions hold for it: as root, through
    capsh with root's override of them dropped (elsewhere as it is)."""
    if getattr(os, "geteuid", lambda: None)() != 0:
        return list(map(str, argv))
    capsh = shutil.which("capsh")
    if capsh is None:
        raise AssertionError("capsh is missing: install libcap2-bin (scripts/test.sh does)")
    return [capsh, "--drop=cap_dac_override,cap_dac_read_search", "--", "-c",
            shlex.join(["exec", *map(str, argv)])]
