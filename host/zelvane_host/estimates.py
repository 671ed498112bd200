"""The `estimate` and `best-unit` commands: the strategy module's
win-probability estimate and base-unit search, with a progress bar."""
import contextlib
import random
import tempfile

from . import live_odds, modules, rules
from .progress import Progress
from .session import close_session, open_session
from .table import TableSettings
from .wording import amount, count

RUNS = rules.REPETITION           # simulated runs per estimate, as the module makes them
STAKE_AT_REST = rules.REST_UNITS  # base units staked by a simulated run before any loss
LONG = 60                         # seconds; a job that looks longer says so before it goes on


@contextlib.contextmanager
def watched(module, name, seen):
    """Calls `seen(args, result)` after each call of the module's function;
    the module looks its functions up by name, so the wrapper sees every call."""
    inner = getattr(module, name)

    def wrapper(*args, **kwargs):
        result = inner(*args, **kwargs)
        seen(args, result)
        return result

    setattr(module, name, wrapper)
    try:
        yield
    finally:
        setattr(module, name, inner)


def counted(module, name, progress):
    """Moves the progress bar at each call of the module's function."""
    return watched(module, name, lambda args, result: progress.advance())


def recorded(module, name, answers):
    """Keeps each answer of the module's function by its first argument."""
    return watched(module, name, lambda args, result: answers.__setitem__(args[0], result))


def no_run_starts(base_unit, max_loss):
    """Why no simulated run plays a spin, or None: it stops at once when its
    stake at rest is more than the loss allowed."""
    stake = round(STAKE_AT_REST * base_unit, 2)
    if stake > max_loss:
        return (f"no simulated run can play a spin: the stake at rest {amount(stake)} "
                f"({STAKE_AT_REST} × base unit {amount(base_unit)}) is more than the "
                f"max loss {amount(max_loss)}")
    return None


def estimate(args, out):
    zelvane = modules.load("Zelvane", ("Zelvane_Percentage", "Zelvane_Simulator"))
    random.seed(args.seed)
    with Progress("simulations", RUNS, announce_over=LONG) as progress, \
            counted(zelvane, "Zelvane_Simulator", progress):
        percent = zelvane.Zelvane_Percentage(args.base_unit, args.bankroll, args.goal,
                                             args.max_loss, args.username, False)
    print(f"Goal of {amount(args.goal)} reached in {percent}% of {count(RUNS, 'simulated run')} "
          f"(base unit {amount(args.base_unit)}, bankroll {amount(args.bankroll)}, "
          f"max loss {amount(args.max_loss)})", file=out)
    reason = no_run_starts(args.base_unit, args.max_loss)
    if reason:
        print(f"  {reason}", file=out)
    return percent


def allowed(unit, args):
    """A base unit the search estimates; the others get 0%."""
    return rules.allowed_candidate(unit, args.bankroll, args.goal, args.max_loss)


def best_unit(args, out):
    zelvane = modules.load("Zelvane", ("Zelvane_Optimal_Base_Unit", "Zelvane_Simulator"))
    if args.plot:
        live_odds.load()  # before the search's runs, so that a missing model is told at once
    settings = TableSettings(casino=args.casino, table=args.table, currency=args.currency,
                             seed=args.seed)
    estimated = [u for u in settings.base_units if allowed(u, args)]
    random.seed(args.seed)
    each = {}
    with tempfile.TemporaryDirectory() as scratch:
        open_session(data_dir=scratch, settings=settings)
        try:
            with Progress("simulations", RUNS * len(estimated), announce_over=LONG) as progress, \
                    counted(zelvane, "Zelvane_Simulator", progress), \
                    recorded(zelvane, "Zelvane_Percentage", each):
                unit, percent = zelvane.Zelvane_Optimal_Base_Unit(
                    args.casino, args.table, args.currency, args.bankroll, args.goal,
                    args.max_loss, args.username)
        finally:
            close_session()
    units = ", ".join(amount(u) for u in settings.base_units)
    print(f"Best base unit of {units}: {amount(unit)}, reaching the goal in {percent}% of runs",
          file=out)
    if not estimated:
        print(f"  no base unit was estimated: each is more than the goal, the bankroll "
              f"or the max loss", file=out)
    from . import odds
    print("", file=out)
    candidates = list(settings.base_units)
    _, exact = odds.best_unit_table(args, candidates, each, out)
    if args.plot:
        with Progress("live model runs", args.live_runs * len(candidates),
                      announce_over=LONG) as progress:
            path = odds.plot(args, candidates, exact, each, args.plot, progress)
        print(f"Plot: {path}", file=out)
    return unit, percent
