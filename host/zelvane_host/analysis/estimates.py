"""The strategy module's own estimate (`Zelvane_Percentage`) as the host
sees it: how many simulated runs it counts, what each stakes, which base
units its search estimates, and watching its calls as they happen."""
import contextlib
from collections.abc import Callable, Iterator
from types import ModuleType
from typing import TYPE_CHECKING, Any

from ..settings import Money
from ..utils.progress import Progress

if TYPE_CHECKING:
    from .exact_odds import SimulatorOdds

from ..utils.wording import amount
from . import intervals, rules

RUNS = rules.REPETITION           # simulated runs per estimate, as the module makes them
STAKE_AT_REST = rules.REST_UNITS  # base units staked by a simulated run before any loss


@contextlib.contextmanager
def watched(module: ModuleType, name: str,
            seen: Callable[[tuple[Any, ...], Any], object]) -> Iterator[None]:
    """Calls `seen(args, result)` after each call of the module's function;
    the module looks its functions up by name, so the wrapper sees every call."""
    inner = getattr(module, name)

    def wrapper(*args: Any, **kwargs: Any) -> Any:
        result = inner(*args, **kwargs)
        seen(args, result)
        return result

    setattr(module, name, wrapper)
    try:
        yield
    finally:
        setattr(module, name, inner)


def counted(module: ModuleType, name: str,
            progress: Progress) -> contextlib.AbstractContextManager[None]:
    """Moves the progress bar at each call of the module's function."""
    return watched(module, name, lambda args, result: progress.advance())


def recorded(module: ModuleType, name: str,
             answers: dict[Any, Any]) -> contextlib.AbstractContextManager[None]:
    """Keeps each answer of the module's function by its first argument."""
    return watched(module, name, lambda args, result: answers.__setitem__(args[0], result))


def no_run_starts(base_unit: float, max_loss: float) -> str | None:
    """Why no simulated run plays a spin, or None: it stops at once when its
    stake at rest is more than the loss allowed."""
    stake = round(STAKE_AT_REST * base_unit, 2)
    if stake > max_loss:
        return (f"no simulated run can play a spin: the stake at rest {amount(stake)} "
                f"({STAKE_AT_REST} × base unit {amount(base_unit)}) is more than the "
                f"max loss {amount(max_loss)}")
    return None


def allowed(unit: float, args: Money) -> bool:
    """A base unit the search estimates; the others get 0%."""
    return rules.allowed_candidate(unit, args.bankroll, args.goal, args.max_loss)


def estimate_interval(value: float) -> intervals.Interval:
    """The host's estimate (a percentage of RUNS runs) with its Wilson interval."""
    return intervals.wilson(round(value * RUNS / 100), RUNS)


def exact_or_none(base_unit: float, args: Money) -> "SimulatorOdds | None":
    """The exact odds of the simulator run that the estimate counts, or None
    where its chain is beyond the solver."""
    # Here, not at the top: scipy takes a while to load, and only the
    # commands that show this figure need it.
    from .exact_odds import ChainTooLarge, simulator_odds
    try:
        return simulator_odds(base_unit, args.bankroll, args.goal, args.max_loss)
    except ChainTooLarge:
        return None
