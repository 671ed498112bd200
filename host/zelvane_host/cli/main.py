"""The command line of the host stand-in: one row of COMMANDS per
subcommand (its settings, whose fields are its options, and what it runs).
Bad settings end a command with a message naming the setting, in that
command's usage; other failures with a message of one line; a closed output
pipe quietly; never a traceback (unless ZELVANE_DEBUG is set)."""
import argparse
import os
import sys
from dataclasses import dataclass, field

from ..commands import advise, best_unit, estimate, install, odds, play, reconcile
from ..utils import modules
from . import checks
from .options import Store, add_options, settings_of
from .status import ExitStatus, epilog

PROG = "zelvane"


class Parser(argparse.ArgumentParser):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.register("action", None, Store)
        self.register("action", "store", Store)

    def error(self, message):
        # The one line that matters between a short usage and where the
        # whole of it is: a usage block of every option would bury it.
        self.exit(ExitStatus.BAD_SETTINGS, f"usage: {self.short_usage()}\n"
                                           f"{self.prog}: error: {message}\n"
                                           f"see {self.prog} --help\n")

    def short_usage(self):
        """'zelvane install [options] DIR'"""
        positionals = [action.metavar or action.dest for action in self._actions
                       if not action.option_strings]
        return " ".join([self.prog, "[options]", *positionals])


def traced(all_traced):
    return ExitStatus.OK if all_traced else ExitStatus.FAILED


def books_agree(result):
    """A run whose two books disagree is never a success."""
    return ExitStatus.BOOKS_DISAGREE if result.disagree else ExitStatus.OK


@dataclass(frozen=True)
class Command:
    name: str
    help: str
    description: str
    settings: type        # its fields are the command's options, with their defaults
    run: object           # (settings, out) -> the command's answer
    status: object = lambda answer: ExitStatus.OK   # that answer -> exit status
    models_live: bool = False   # its live-strategy options say so in their help
    options: dict = field(default_factory=dict)     # field -> option of another name


COMMANDS = (
    Command("play", "play one live run on the simulated table",
            "Play one whole live run of the strategy on the simulated table and show its "
            "summary.", play.PlaySettings, play.run, status=books_agree),
    Command("estimate", "the live strategy's chances, then the host's estimate",
            "The live strategy's chances of its goal, loss floor and table limit, its mean "
            "result and how long a run lasts; then the host's estimate from 1000 simulated "
            "runs of the simulator's fixed layout.",
            estimate.EstimateSettings, estimate.run, models_live=True),
    Command("best-unit", "the live strategy's figures for every base unit, then the host's pick",
            "For every base unit the table offers, the live strategy's chances and mean "
            "result; then the host's estimate of each and the base unit it picks.",
            best_unit.BestUnitSettings, best_unit.run, models_live=True),
    Command("odds", "the live strategy's odds, then the host's estimate and its exact chance",
            "The live strategy's own odds and figures from its money rules; then the host's "
            "estimate with its interval, and the exact chance of the simulator run it "
            "counts.", odds.OddsSettings, odds.run, models_live=True,
            options={"plot": "odds_plot"}),
    Command("advise", "every choice of the live strategy, sorted, the best marked",
            "For the money settings and the table maximum, every choice the player has "
            "(starting corners 1 to 3, coverage 26, 28 or 30, each of the table's base units) "
            "with the live strategy's chances, mean result and mean spins, sorted by the "
            "criterion of --by, the best marked.", advise.AdviseSettings, advise.run,
            models_live=True, options={"plot": "advise_plot"}),
    Command("reconcile", "reconcile the table ledger over many runs",
            "Play many seeded runs across every setting and compare the table's ledger with "
            "the strategy's own bookkeeping, naming the cause of each difference.",
            reconcile.ReconcileSettings, reconcile.run, status=traced,
            options={"data_dir": "reconcile_data_dir"}),
    Command("install", "add the strategy to a host page folder",
            "Run the installer against DIR, which must hold the host's index.html and "
            "scripts.js. Both files are put back as they were when any part fails.",
            install.InstallSettings, install.run),
)
BY_NAME = {command.name: command for command in COMMANDS}


def build_parser():
    """The top-level parser; `parser.commands` maps each name to its own parser."""
    parser = Parser(prog=PROG, description="Paper-trade the Zelvane strategy on a simulated "
                                           "European single-zero table.",
                    epilog=epilog(), formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")
    parser.commands = {}
    for command in COMMANDS:
        own = sub.add_parser(command.name, help=command.help, description=command.description,
                             epilog=epilog(),
                             formatter_class=argparse.RawDescriptionHelpFormatter)
        add_options(own, command.settings, command.options, command.models_live)
        parser.commands[command.name] = own
    return parser


def check(parser, args):
    """Settings that are bad only together, told in the command's own usage."""
    problem = checks.first_problem(args)
    if problem:
        parser.commands[args.command].error(problem)


def main(argv=None, out=None):
    out = out or sys.stdout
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


def argv_command(argv):
    """The subcommand named on the command line, or None."""
    return next((a for a in (sys.argv[1:] if argv is None else argv) if a in BY_NAME), None)


def _main(argv, out):
    parser = build_parser()
    args = parser.parse_args(argv)
    check(parser, args)
    command = BY_NAME[args.command]
    try:
        return command.status(command.run(settings_of(command.settings, args), out))
    except install.InstallFailed as failed:
        for problem in failed.args[0]:
            print(f"{PROG} {args.command}: {problem}", file=sys.stderr)
        return ExitStatus.FAILED
    except BrokenPipeError:
        raise
    except (Exception, KeyboardInterrupt) as error:
        # Every failure that ends here gets its traceback on request.
        if os.environ.get("ZELVANE_DEBUG"):
            raise
        status, line = next((status, line) for kind, status, line in FAILURES
                            if isinstance(error, kind))
        print(line.format(prog=PROG, command=args.command, kind=type(error).__name__,
                          error=error), file=sys.stderr)
        # What was done about the failure on the way out, for instance where
        # a file that could not be put back was kept.
        for note in getattr(error, "__notes__", ()):
            print(f"{PROG} {args.command}: {note}", file=sys.stderr)
        return status


# How a failure is told, the first row that matches: (kind, exit status, line).
FAILURES = (
    (modules.ModuleProblem, ExitStatus.FAILED, "{prog}: {error}"),
    (KeyboardInterrupt, ExitStatus.INTERRUPTED, "{prog}: interrupted"),
    (Exception, ExitStatus.FAILED, "{prog} {command}: {kind}: {error}"),
)


def _silence_stdout():
    try:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
    except (OSError, ValueError, AttributeError):
        pass
