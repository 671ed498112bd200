"""The command line of the host stand-in: `play`, `estimate`, `best-unit`
and `install DIR`. Bad settings end a command with exit status 2 and a
message naming the setting; other failures with status 1; never a
traceback (unless ZELVANE_DEBUG is set)."""
import argparse
import os
import random
import sys
import tempfile

from . import modules
from . import settings as s
from .progress import Progress
from .session import close_session, open_session
from .table import TableSettings

PROG = "zelvane"


def _money_options(parser, bankroll="200", goal="50", max_loss="100"):
    parser.add_argument("--bankroll", type=s.money, default=s.money(bankroll),
                        help=f"starting balance (default {bankroll})")
    parser.add_argument("--goal", type=s.money, default=s.money(goal),
                        help=f"profit at which the run stops (default {goal})")
    parser.add_argument("--max-loss", type=s.money, default=s.money(max_loss),
                        help=f"loss at which the run stops, at most the bankroll "
                             f"(default {max_loss})")


def _table_options(parser):
    parser.add_argument("--casino", type=s.label, default="Simulated",
                        help="casino name (default Simulated)")
    parser.add_argument("--table", type=s.label, default="European",
                        help="table name (default European)")
    parser.add_argument("--currency", type=s.label, default="EUR",
                        help="account currency (default EUR)")


def _seed_option(parser, default):
    parser.add_argument("--seed", type=s.whole(0), default=default,
                        help=f"seed of the wheel and of the strategy's random draws "
                             f"(default {default})")


def build_parser():
    parser = argparse.ArgumentParser(
        prog=PROG, description="Paper-trade the Zelvane strategy on a simulated European "
                               "single-zero table.")
    sub = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")

    play = sub.add_parser("play", help="play one live run on the simulated table",
                          description="Play one whole live run of the strategy on the "
                                      "simulated table and show its summary.")
    _seed_option(play, 7)
    _money_options(play)
    play.add_argument("--base-unit", type=s.money, default=1, help="base unit (default 1)")
    play.add_argument("--starting-corners", type=s.whole(1, 3), default=1,
                      help="corners bet at the starting level, 1 to 3 (default 1)")
    play.add_argument("--coverage", type=int, choices=(26, 28, 30), default=30,
                      help="numbers covered at the end: 26, 28 or 30 (default 30)")
    _table_options(play)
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

    estimate = sub.add_parser("estimate", help="how often the goal is reached, in percent",
                              description="Estimate from 1000 simulated runs how often the "
                                          "goal is reached.")
    _seed_option(estimate, 7)
    estimate.add_argument("--base-unit", type=s.money, default=1, help="base unit (default 1)")
    _money_options(estimate)
    estimate.add_argument("--username", type=s.label, default="player")

    best = sub.add_parser("best-unit", help="the table's base unit with the best estimate",
                          description="Estimate every base unit the table offers and name "
                                      "the best.")
    _seed_option(best, 7)
    _money_options(best)
    _table_options(best)
    best.add_argument("--username", type=s.label, default="player")

    sweep = sub.add_parser("reconcile", help="reconcile the table ledger over many runs",
                           description="Play many seeded runs across every setting and "
                                       "compare the table's ledger with the strategy's own "
                                       "bookkeeping, naming the cause of each difference.")
    sweep.add_argument("--runs", type=s.whole(1, 100000), default=200,
                       help="number of runs (default 200)")
    sweep.add_argument("--data-dir", default=None,
                       help="keep the runs' records here (default: a scratch folder)")

    install = sub.add_parser("install", help="add the strategy to a host page folder",
                             description="Run the installer against DIR, which must hold the "
                                         "host's index.html and scripts.js.")
    install.add_argument("dir", metavar="DIR", help="folder with index.html and scripts.js")
    return parser


def check(parser, args):
    """Settings that are bad only together."""
    if args.command in ("play", "estimate", "best-unit"):
        if args.max_loss > args.bankroll:
            parser.error(f"--max-loss {args.max_loss} is more than the bankroll {args.bankroll}")
    if args.command == "play":
        if args.casino == "Stake_us":
            parser.error("the strategy does not play at Stake_us")
        if args.base_unit > args.bankroll:
            parser.error(f"--base-unit {args.base_unit} is more than the bankroll")
        if args.smtp_user and not args.smtp_host:
            parser.error("--smtp-user needs --smtp-host")
        if args.smtp_security not in ("starttls", "ssl", "none"):
            parser.error(f"--smtp-security {args.smtp_security!r}: use starttls, ssl or none")
        if os.path.exists(args.data_dir) and not os.path.isdir(args.data_dir):
            parser.error(f"--data-dir {args.data_dir} is not a folder")
    if args.command == "install":
        missing = [f for f in ("index.html", "scripts.js")
                   if not os.path.isfile(os.path.join(args.dir, f))]
        if not os.path.isdir(args.dir):
            parser.error(f"{args.dir} is not a folder")
        if missing:
            parser.error(f"{args.dir} has no {' and no '.join(missing)}")


def counting(module, name, progress):
    """Wraps a module function so that each call moves the progress bar; the
    module looks its functions up by name, so the wrapper sees every call."""
    inner = getattr(module, name)

    def wrapper(*args, **kwargs):
        result = inner(*args, **kwargs)
        progress.advance()
        return result

    setattr(module, name, wrapper)
    return inner


def estimate(args, out):
    zelvane = modules.load("Zelvane", ("Zelvane_Percentage", "Zelvane_Simulator"))
    random.seed(args.seed)
    with Progress("simulations", 1000) as progress:
        inner = counting(zelvane, "Zelvane_Simulator", progress)
        try:
            percent = zelvane.Zelvane_Percentage(args.base_unit, args.bankroll, args.goal,
                                                 args.max_loss, args.username, False)
        finally:
            zelvane.Zelvane_Simulator = inner
    print(f"Goal of {args.goal} reached in {percent}% of 1000 simulated runs "
          f"(base unit {args.base_unit}, bankroll {args.bankroll}, max loss {args.max_loss})",
          file=out)
    return percent


def best_unit(args, out):
    zelvane = modules.load("Zelvane", ("Zelvane_Optimal_Base_Unit", "Zelvane_Simulator"))
    settings = TableSettings(casino=args.casino, table=args.table, currency=args.currency,
                             seed=args.seed)
    allowed = [u for u in settings.base_units
               if u <= args.goal and u <= args.bankroll and u <= args.max_loss]
    random.seed(args.seed)
    with tempfile.TemporaryDirectory() as scratch:
        open_session(data_dir=scratch, settings=settings)
        with Progress("simulations", 1000 * len(allowed)) as progress:
            inner = counting(zelvane, "Zelvane_Simulator", progress)
            try:
                unit, percent = zelvane.Zelvane_Optimal_Base_Unit(
                    args.casino, args.table, args.currency, args.bankroll, args.goal,
                    args.max_loss, args.username)
            finally:
                zelvane.Zelvane_Simulator = inner
                close_session()
    units = ", ".join(str(u) for u in settings.base_units)
    print(f"Best base unit of {units}: {unit}, reaching the goal in {percent}% of runs",
          file=out)
    return unit, percent


def install(args, out):
    directory = os.path.abspath(args.dir)
    before = _marks(directory)
    modules.prepare_path()
    # The installer patches the files next to a bundled application's unpack
    # folder when there is one; pointing that at DIR aims it at the pages.
    sys._MEIPASS = directory
    try:
        modules.load("Add_strategy_Zelvane")
    finally:
        del sys._MEIPASS
    after = _marks(directory)
    added = {k: after[k] - before[k] for k in after}
    print(f"Installed into {directory}: added {added['option']} menu entry(ies), "
          f"{added['settings']} settings block(s), {added['function']} toggle function(s); "
          f"the page offers Zelvane {after['option']} time(s)", file=out)
    return added


def _marks(directory):
    with open(os.path.join(directory, "index.html"), encoding="utf-8", errors="replace") as f:
        html = f.read()
    with open(os.path.join(directory, "scripts.js"), encoding="utf-8", errors="replace") as f:
        js = f.read()
    return {"option": html.count('<option value="Zelvane">'),
            "settings": html.count('id="starting_corners_nb_container"'),
            "function": js.count("function toggleZelvaneOptions()")}


COMMANDS = {"estimate": estimate, "best-unit": best_unit, "install": install}


def main(argv=None, out=None):
    out = out or sys.stdout
    parser = build_parser()
    args = parser.parse_args(argv)
    check(parser, args)
    try:
        if args.command == "play":
            from .play import play
            play(args, out)
        elif args.command == "reconcile":
            from . import sweep
            return 0 if sweep.main(args, parser, out) else 1
        else:
            COMMANDS[args.command](args, out)
    except modules.ModuleProblem as problem:
        print(f"{PROG}: {problem}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print(f"{PROG}: interrupted", file=sys.stderr)
        return 130
    except Exception as error:
        if os.environ.get("ZELVANE_DEBUG"):
            raise
        print(f"{PROG} {args.command}: {type(error).__name__}: {error}", file=sys.stderr)
        return 1
    return 0
