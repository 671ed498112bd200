"""The command line of the host stand-in: one row of COMMANDS per
subcommand (its options and what it runs). Bad settings end a command with
exit status 2 and a message naming the setting, in that command's usage;
other failures with status 1; a closed output pipe quietly; never a
traceback (unless ZELVANE_DEBUG is set)."""
import argparse
import os
import sys
from dataclasses import dataclass

from . import checks, modules, rules
from . import settings as s

PROG = "zelvane"
# Exit status of a command whose output pipe was closed, as for a tool that
# the pipe's signal ended (128 + SIGPIPE).
CLOSED_PIPE = 141


class Store(argparse.Action):
    """argparse's plain store, also noting that the user gave the option, so
    that a message can tell a typed value from a default."""

    def __call__(self, parser, namespace, values, option_string=None):
        setattr(namespace, self.dest, values)
        namespace.given = getattr(namespace, "given", frozenset()) | {self.dest}


class Parser(argparse.ArgumentParser):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.register("action", None, Store)
        self.register("action", "store", Store)


# Options shared by several commands.

def money_options(parser, bankroll="200", goal="50", max_loss="100"):
    parser.add_argument("--bankroll", type=s.money, default=s.money(bankroll),
                        help=f"starting balance (default {bankroll})")
    parser.add_argument("--goal", type=s.money, default=s.money(goal),
                        help=f"profit at which the run stops (default {goal})")
    parser.add_argument("--max-loss", type=s.money, default=s.money(max_loss),
                        help=f"loss at which the run stops, at most the bankroll "
                             f"(default {max_loss})")


def base_unit_option(parser):
    parser.add_argument("--base-unit", type=s.money, default=1,
                        help="base unit, at most the bankroll (default 1)")


def table_options(parser):
    parser.add_argument("--casino", type=s.label, default="Simulated",
                        help="casino name (default Simulated)")
    parser.add_argument("--table", type=s.label, default="European",
                        help="table name (default European)")
    parser.add_argument("--currency", type=s.label, default="EUR",
                        help="account currency (default EUR)")


def seed_option(parser, default=7):
    parser.add_argument("--seed", type=s.whole(0), default=default,
                        help=f"seed of the wheel and of the strategy's random draws "
                             f"(default {default})")


def username_option(parser):
    parser.add_argument("--username", type=s.label, default="player",
                        help="the user's name, as the host passes it (default player)")


# Each command's options.

def play_options(play):
    seed_option(play)
    money_options(play)
    base_unit_option(play)
    starting, coverages = rules.STARTING_COUNTS, rules.COVERAGES
    play.add_argument("--starting-corners", type=s.whole(starting[0], starting[-1]),
                      default=starting[0],
                      help=f"corners bet at the starting level, {starting[0]} to {starting[-1]} "
                           f"(default {starting[0]})")
    play.add_argument("--coverage", type=int, choices=coverages, default=coverages[-1],
                      help=f"numbers covered at the end: {rules.listed(coverages)} "
                           f"(default {coverages[-1]})")
    table_options(play)
    play.add_argument("--straight-max", type=s.money, default=s.money("100"),
                      help="table maximum on one number; a corner takes four times "
                           "as much (default 100)")
    play.add_argument("--betting-seconds", type=s.seconds(5), default=15.0,
                      help="length of the betting window (default 15)")
    play.add_argument("--spin-seconds", type=s.seconds(2), default=10.0,
                      help="time from the close of betting to the result (default 10)")
    play.add_argument("--to", type=s.address, default="player@example.com",
                      help="recipient of the e-mail report (default player@example.com)")
    play.add_argument("--data-dir", default=s.env("ZELVANE_DATA_DIR", "zelvane-data"),
                      help="folder for records, plots, transcripts and the outbox "
                           "(default $ZELVANE_DATA_DIR or ./zelvane-data)")
    play.add_argument("--smtp-host", default=s.env("ZELVANE_SMTP_HOST"),
                      help="SMTP server for the report (default $ZELVANE_SMTP_HOST; "
                           "none: the report goes to the outbox)")
    play.add_argument("--smtp-port", type=s.port, default=s.env("ZELVANE_SMTP_PORT"),
                      help="SMTP port (default $ZELVANE_SMTP_PORT, else 587, 465 or 25 "
                           "by security)")
    play.add_argument("--smtp-user", default=s.env("ZELVANE_SMTP_USER"),
                      help="SMTP login (default $ZELVANE_SMTP_USER); the password is read "
                           "from $ZELVANE_SMTP_PASSWORD only")
    play.add_argument("--smtp-security", choices=("starttls", "ssl", "none"),
                      default=s.env("ZELVANE_SMTP_SECURITY", "starttls"),
                      help="starttls (when offered), ssl or none (default starttls)")
    play.add_argument("--realtime", action="store_true",
                      help="keep the real pauses instead of the virtual clock")
    play.add_argument("--no-graph", action="store_true", help="run without the live graph")
    play.add_argument("--no-window", action="store_true",
                      help="write the graph's PNG only, even when a display is available")
    out = play.add_mutually_exclusive_group()
    out.add_argument("--echo", action="store_true",
                     help="show the strategy's own output instead of one line per spin")
    out.add_argument("--quiet", action="store_true",
                     help="no line per spin: a progress bar and the summary")


def estimate_options(estimate):
    seed_option(estimate)
    base_unit_option(estimate)
    money_options(estimate)
    username_option(estimate)


def live_options(parser, runs):
    starting, coverages = rules.STARTING_COUNTS, rules.COVERAGES
    parser.add_argument("--starting-corners", type=s.whole(starting[0], starting[-1]),
                        default=starting[0],
                        help=f"live strategy: corners bet at the starting level, {starting[0]} "
                             f"to {starting[-1]} (default {starting[0]})")
    parser.add_argument("--coverage", type=int, choices=coverages, default=coverages[-1],
                        help=f"live strategy: numbers covered at the end (default "
                             f"{coverages[-1]})")
    parser.add_argument("--straight-max", type=s.money, default=s.money("100"),
                        help="live strategy: table maximum on one number; a corner takes "
                             "four times as much (default 100)")
    parser.add_argument("--live-runs", type=s.whole(1, 10**9), default=runs,
                        help=f"runs of the live strategy's model (default {runs:,})")


def best_unit_options(best):
    seed_option(best)
    money_options(best)
    table_options(best)
    username_option(best)
    live_options(best, 10**5)
    best.add_argument("--plot", metavar="FILE",
                      help="also write a PNG of the chance of the goal against base unit, "
                           "the simulator run's exact chance and the live strategy's")


def odds_options(parser):
    seed_option(parser)
    base_unit_option(parser)
    money_options(parser)
    live_options(parser, 10**6)
    username_option(parser)


def reconcile_options(sweep):
    sweep.add_argument("--runs", type=s.whole(1, 100000), default=200,
                       help="number of runs (default 200)")
    sweep.add_argument("--data-dir", default=None,
                       help="keep the runs' records here (default: a scratch folder)")


def install_options(install):
    install.add_argument("dir", metavar="DIR", help="folder with index.html and scripts.js")


# What each command runs: (args, out) -> exit status (None: 0).

def run_play(args, out):
    from .play import play
    play(args, out)


def run_estimate(args, out):
    from .estimates import estimate
    estimate(args, out)


def run_best_unit(args, out):
    from .estimates import best_unit
    best_unit(args, out)


def run_odds(args, out):
    from .odds import odds
    odds(args, out)


def run_reconcile(args, out):
    from . import sweep
    return 0 if sweep.main(args, out) else 1


def run_install(args, out):
    from .install import InstallFailed, install
    directory = os.path.abspath(args.dir)
    try:
        added = install(directory)
    except InstallFailed as failed:
        for problem in failed.args[0]:
            print(f"{PROG} install: {problem}", file=sys.stderr)
        return 1
    if added:
        print(f"Installed into {directory}: added {join(added)}; the page offers Zelvane",
              file=out)
    else:
        print(f"Zelvane is already installed in {directory}: nothing changed", file=out)


def join(names):
    return names[0] if len(names) == 1 else ", ".join(names[:-1]) + " and " + names[-1]


@dataclass(frozen=True)
class Command:
    name: str
    help: str
    description: str
    options: object
    run: object


COMMANDS = (
    Command("play", "play one live run on the simulated table",
            "Play one whole live run of the strategy on the simulated table and show its "
            "summary.", play_options, run_play),
    Command("estimate", "how often the goal is reached, in percent",
            "Estimate from 1000 simulated runs how often the goal is reached.",
            estimate_options, run_estimate),
    Command("best-unit", "the table's base unit with the best estimate",
            "Estimate every base unit the table offers and name the best.",
            best_unit_options, run_best_unit),
    Command("odds", "the estimate beside the exact chance and the live strategy's odds",
            "The host's estimate with its interval, the exact chance of the simulator run "
            "it counts, and the live strategy's own odds and figures from a model of its "
            "money rules.", odds_options, run_odds),
    Command("reconcile", "reconcile the table ledger over many runs",
            "Play many seeded runs across every setting and compare the table's ledger with "
            "the strategy's own bookkeeping, naming the cause of each difference.",
            reconcile_options, run_reconcile),
    Command("install", "add the strategy to a host page folder",
            "Run the installer against DIR, which must hold the host's index.html and "
            "scripts.js. Both files are put back as they were when any part fails.",
            install_options, run_install),
)


def build_parser():
    """The top-level parser; `parser.commands` maps each name to its own parser."""
    parser = Parser(prog=PROG, description="Paper-trade the Zelvane strategy on a simulated "
                                           "European single-zero table.")
    sub = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")
    parser.commands = {}
    for command in COMMANDS:
        own = sub.add_parser(command.name, help=command.help, description=command.description)
        command.options(own)
        parser.commands[command.name] = own
    return parser


def check(parser, args):
    """Settings that are bad only together, told in the command's own usage."""
    problems = checks.problems(args)
    if problems:
        parser.commands[args.command].error(problems[0])


def main(argv=None, out=None):
    out = out or sys.stdout
    try:
        return _main(argv, out)
    except modules.ModuleProblem as problem:
        # The options read the strategy's rules from its native module.
        if os.environ.get("ZELVANE_DEBUG"):
            raise
        print(f"{PROG}: {problem}", file=sys.stderr)
        return 1
    except BrokenPipeError:
        # The reader has gone (`play | head -1`): end as quietly as a tool
        # that the pipe's signal ends, and keep the interpreter from
        # complaining when it flushes what is left at exit.
        _silence_stdout()
        return CLOSED_PIPE


def _main(argv, out):
    parser = build_parser()
    args = parser.parse_args(argv)
    check(parser, args)
    run = {command.name: command.run for command in COMMANDS}[args.command]
    try:
        return run(args, out) or 0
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
    (modules.ModuleProblem, 1, "{prog}: {error}"),
    (KeyboardInterrupt, 130, "{prog}: interrupted"),
    (Exception, 1, "{prog} {command}: {kind}: {error}"),
)


def _silence_stdout():
    try:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
    except (OSError, ValueError, AttributeError):
        pass
