"""The failures a command tells the command line about, for it to tell the
user in its own way."""


class SettingsRefused(Exception):
    """Settings that a command refuses once it has worked out what they lead
    to, before it has done anything: told as any bad setting is."""


class CommandFailed(Exception):
    """A failure whose first argument is its problems, one line each."""
