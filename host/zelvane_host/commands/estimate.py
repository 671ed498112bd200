"""The `estimate` command: the strategy module's win-probability estimate,
with a progress bar."""
import random
from dataclasses import dataclass

from ..analysis.estimates import RUNS, counted, no_run_starts
from ..utils import modules
from ..utils.progress import LONG, Progress
from ..utils.wording import amount, count


@dataclass(frozen=True)
class EstimateSettings:
    seed: int = 7
    base_unit: float = 1
    bankroll: float = 200
    goal: float = 50
    max_loss: float = 100
    username: str = "player"


def estimate(args: EstimateSettings, out):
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


def run(settings: EstimateSettings, out):
    estimate(settings, out)
