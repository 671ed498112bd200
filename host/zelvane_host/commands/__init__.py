"""One module per command, each run from the command line."""
