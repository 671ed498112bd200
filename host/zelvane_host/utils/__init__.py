"""Shared helpers: amounts in words, the progress bar, loading the built
modules."""
