"""The command line: its commands, parser, options, argument types, checks
and exit statuses."""
from .main import build_parser, main

__all__ = ["build_parser", "main"]  # main: the `zelvane` entry point
