"""The command line: its commands, parser, options, argument types, checks
and exit statuses."""
from .main import build_parser, main  # noqa: F401  (main: the `zelvane` entry point)
