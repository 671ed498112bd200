"""The command line of the host stand-in: one parser for each row of the
command table (cli.commands), its options those of the command's settings.
Bad settings end a command with a message naming the setting, in that
command's usage; other failures with a message of one line; a closed output
pipe quietly; never a traceback (unless ZELVANE_DEBUG is set)."""
import argparse
import os
import sys
from collections.abc import Sequence
from typing import Any, NoReturn, TextIO

from ..analysis import rules
from ..utils import modules
from ..utils.errors import CommandFailed, SettingsRefused
from .commands import BY_NAME, COMMANDS, Command
from .options import Store, add_options, settings_of
from .places import OutputFailed, guarded
from .status import ExitStatus, epilog

PROG = "zelvane"


class Parser(argparse.ArgumentParser):
    def __init__(self, *args: Any, **kwargs: Any) -> None:
        super().__init__(*args, **kwargs)
        self.register("action", None, Store)
        self.register("action", "store", Store)
        self.commands: dict[str, CommandParser] = {}  # the top-level parser's, by name

    def error(self, message: str) -> NoReturn:
        # The one line that matters between a short usage and where the
        # whole of it is: a usage block of every option would bury it.
        self.exit(ExitStatus.BAD_SETTINGS, f"usage: {self.short_usage()}\n"
                                           f"{self.prog}: error: {message}\n"
                                           f"see {self.prog} --help\n")

    def short_usage(self) -> str:
        """'zelvane install [options] DIR'"""
        positionals = [str(action.metavar or action.dest) for action in self._actions
                       if not action.option_strings]
        return " ".join([self.prog, "[options]", *positionals])


class CommandParser(Parser):
    """A command's parser, whose options are added when it first parses or
    shows its help: they read the strategy's rules from the native module,
    which the top-level help does without."""

    def __init__(self, *args: Any, command: Command, **kwargs: Any) -> None:
        super().__init__(*args, **kwargs)
        self.command = command
        self.ready = False

    def add_own_options(self) -> None:
        if not self.ready:
            command = self.command
            self.description = command.description.format(
                starting_counts=f"{rules.STARTING_COUNTS[0]} to {rules.STARTING_COUNTS[-1]}",
                coverages=rules.listed(rules.COVERAGES))
            add_options(self, command.settings, command.options, command.models_live)
            self.ready = True

    def parse_known_args(self, args: Sequence[str] | None = None,  # type: ignore[override]
                         namespace: argparse.Namespace | None = None
                         ) -> tuple[argparse.Namespace, list[str]]:
        self.add_own_options()
        return super().parse_known_args(args, namespace)


class HelpFormatter(argparse.RawDescriptionHelpFormatter):
    """A paragraph of one line (a description) wrapped to the help's width,
    as argparse wraps the options' help; text laid out in lines (the exit
    statuses) kept as it is."""

    def _fill_text(self, text: str, width: int, indent: str) -> str:
        if "\n" in text:
            return super()._fill_text(text, width, indent)
        return argparse.HelpFormatter._fill_text(self, text, width, indent)


class Version(argparse.Action):
    """--version: the host package's version, looked up only when asked."""

    def __init__(self, option_strings: Sequence[str], dest: str, **kwargs: Any) -> None:
        super().__init__(option_strings, dest, nargs=0, **kwargs)

    def __call__(self, parser: argparse.ArgumentParser, namespace: argparse.Namespace,
                 values: object, option_string: str | None = None) -> None:
        print(f"{PROG} {version()}")
        parser.exit()


def version() -> str:
    """The installed package's version, or from a source tree its project file's."""
    from importlib import metadata
    try:
        return metadata.version("zelvane-host")
    except metadata.PackageNotFoundError:
        import tomllib
        with open(os.path.join(modules.HOST_DIR, "pyproject.toml"), "rb") as f:
            return str(tomllib.load(f)["project"]["version"])


def build_parser() -> Parser:
    """The top-level parser; `parser.commands` maps each name to its own parser."""
    parser = Parser(prog=PROG, description="Paper-trade the Zelvane strategy on a simulated "
                                           "European single-zero table.",
                    epilog=epilog(), formatter_class=HelpFormatter)
    parser.add_argument("--version", action=Version, help="show the version and exit")
    sub = parser.add_subparsers(dest="command", required=True, metavar="COMMAND",
                                parser_class=CommandParser)
    for command in COMMANDS:
        parser.commands[command.name] = sub.add_parser(
            command.name, command=command, help=command.help, epilog=epilog(command.name),
            formatter_class=HelpFormatter)
    return parser


def check(parser: Parser, args: argparse.Namespace) -> None:
    """Settings that are bad only together, told in the command's own usage."""
    from . import checks  # their rules load the table's; the help never needs them
    problem = checks.first_problem(args)
    if problem:
        parser.commands[args.command].error(problem)


def main(argv: Sequence[str] | None = None, out: TextIO | None = None) -> int:
    out = guarded(out or sys.stdout)
    try:
        return _main(argv, out)
    except BrokenPipeError as error:
        # The reader has gone (`play | head -1`): end as a tool that the
        # pipe's signal ends, saying only what was left half done (a run's
        # partial files), and keep the interpreter from complaining when it
        # flushes what is left at exit.
        _silence_stdout()
        command = f" {argv_command(argv)}" if argv_command(argv) else ""
        for note in getattr(error, "__notes__", ()):
            print(f"{PROG}{command}: {note}", file=sys.stderr)
        return ExitStatus.CLOSED_PIPE


def argv_command(argv: Sequence[str] | None) -> str | None:
    """The subcommand named on the command line, or None."""
    return next((a for a in (sys.argv[1:] if argv is None else argv) if a in BY_NAME), None)


def _main(argv: Sequence[str] | None, out: TextIO) -> int:
    parser = build_parser()
    name = argv_command(argv)
    try:
        args, unknown = parser.parse_known_args(argv)
        if unknown:
            parser.commands[args.command].error(f"unrecognized arguments: {' '.join(unknown)}")
        check(parser, args)
        command = BY_NAME[args.command]
        try:
            return command.status(command.run(settings_of(command.settings, args), out))
        except SettingsRefused as refused:
            parser.commands[args.command].error(str(refused))
    except CommandFailed as failed:
        for problem in failed.args[0]:
            print(f"{PROG} {name}: {problem}", file=sys.stderr)
        return ExitStatus.FAILED
    except BrokenPipeError:
        raise
    except (Exception, KeyboardInterrupt) as error:
        # Every failure that ends here gets its traceback on request.
        if os.environ.get("ZELVANE_DEBUG"):
            raise
        if isinstance(error, OutputFailed):
            _silence_stdout()  # or the interpreter fails again flushing it at exit
        status, line = next((status, line) for kind, status, line in FAILURES
                            if isinstance(error, kind))
        print(line.format(prog=PROG, command=name, kind=type(error).__name__,
                          error=error, file_error=file_error(error)), file=sys.stderr)
        # What was done about the failure on the way out, for instance where
        # a file that could not be put back was kept.
        for note in getattr(error, "__notes__", ()):
            print(f"{PROG} {name}: {note}", file=sys.stderr)
        return status


# How a failure is told, the first row that matches: (kind, exit status, line).
FAILURES = (
    (modules.ModuleProblem, ExitStatus.FAILED, "{prog}: {error}"),
    (KeyboardInterrupt, ExitStatus.INTERRUPTED, "{prog}: interrupted"),
    (OutputFailed, ExitStatus.FAILED, "{prog} {command}: {error}"),
    (OSError, ExitStatus.FAILED, "{prog} {command}: {file_error}"),
    (Exception, ExitStatus.FAILED, "{prog} {command}: {kind}: {error}"),
)


def file_error(error: BaseException) -> str:
    """'No space left on device: /data/records.csv', without the errno."""
    if not isinstance(error, OSError) or not error.strerror:
        return str(error)
    return f"{error.strerror}: {error.filename}" if error.filename else error.strerror


def _silence_stdout() -> None:
    try:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
    except (OSError, ValueError, AttributeError):
        pass
