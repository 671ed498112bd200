"""The command line: its parser, options, argument types and exit statuses.

The options and the commands read the strategy's rules from the host tools'
module as they load; where it cannot be loaded, the command line can only
say so, as it tells any failure (on one line, or with ZELVANE_DEBUG set its
traceback)."""
import os
import sys

from ..utils import modules

try:
    from .main import build_parser, main  # noqa: F401  (main: the `zelvane` entry point)
except modules.ModuleProblem as problem:
    _unloaded = problem

    def main(argv=None, out=None):
        from .status import ExitStatus

        if os.environ.get("ZELVANE_DEBUG"):
            raise _unloaded
        print(f"zelvane: {_unloaded}", file=sys.stderr)
        return ExitStatus.FAILED
