"""The exit statuses of the `zelvane` command."""
import enum


class ExitStatus(enum.IntEnum):
    OK = 0
    FAILED = 1              # the command ran and failed, or a module is missing
    BAD_SETTINGS = 2        # a setting, or settings together, the command refuses
    INTERRUPTED = 130       # as for a tool ended by Ctrl-C (128 + SIGINT)
    CLOSED_PIPE = 141       # as for a tool that its closed pipe's signal ended (128 + SIGPIPE)
