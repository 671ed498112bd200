"""The command line: its parser, options, argument types and exit statuses."""
from .main import build_parser, main  # noqa: F401  (main: the `zelvane` entry point)
