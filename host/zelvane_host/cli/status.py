"""The exit statuses of the `zelvane` command, and what each tells a script."""
import enum
import textwrap


class ExitStatus(enum.IntEnum):
    OK = 0
    FAILED = 1              # the command ran and failed, or a module is missing
    BAD_SETTINGS = 2        # a setting, or settings together, the command refuses
    BOOKS_DISAGREE = 3      # a run played out, but its two books end on different balances
    INTERRUPTED = 130       # as for a tool ended by Ctrl-C (128 + SIGINT)
    CLOSED_PIPE = 141       # as for a tool that its closed pipe's signal ended (128 + SIGPIPE)


MEANINGS = {
    ExitStatus.OK: "done",
    ExitStatus.FAILED: "failed (one line says why), or a module is missing",
    ExitStatus.BAD_SETTINGS: "settings refused before anything ran or was written",
    ExitStatus.BOOKS_DISAGREE: "play: the run ended, but the table's balance is not the "
                               "strategy's (the table refused chips, or a payout was booked "
                               "on other chips than those laid)",
    ExitStatus.INTERRUPTED: "interrupted (Ctrl-C); a run says how far it came",
    ExitStatus.CLOSED_PIPE: "the output pipe closed early; a run says how far it came",
}


# Statuses that only some commands give, and the commands that give them.
ONLY_FROM = {ExitStatus.BOOKS_DISAGREE: ("play",)}


def epilog(command: str | None = None) -> str:
    """The exit statuses as the help texts end with them: those `command`
    can give, or without one every status."""
    return "exit status:\n" + "\n".join(
        textwrap.fill(MEANINGS[status], width=79, initial_indent=f"  {int(status):>3}  ",
                      subsequent_indent=" " * 7) for status in ExitStatus
        if command is None or command in ONLY_FROM.get(status, (command,)))
