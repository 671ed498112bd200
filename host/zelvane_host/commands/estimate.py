"""The `estimate` command: the live strategy's own odds first, in plain
words, then the strategy module's estimate (a count over the simulator's
fixed layout), with a progress bar."""
import random
import textwrap
from typing import Any, TextIO

from ..analysis.estimates import RUNS, counted, no_run_starts
from ..analysis.live_figures import Choice, figures_of
from ..analysis.live_odds import load as load_live_model
from ..render.live import plain_words
from ..settings import EstimateSettings
from ..table.table import seconds_per_spin
from ..utils import modules
from ..utils.progress import LONG, Progress
from ..utils.wording import WIDTH, amount, count


def estimate(args: EstimateSettings, out: TextIO) -> Any:
    zelvane = modules.load("Zelvane", ("Zelvane_Percentage", "Zelvane_Simulator"))
    load_live_model()  # before the estimate's runs, so that a missing model is told at once
    live = figures_of([Choice.of(args)], args.live_runs, args.seed,
                      args.exact_memory)[0]
    random.seed(args.seed)
    with Progress("simulations", RUNS, announce_over=LONG) as progress, \
            counted(zelvane, "Zelvane_Simulator", progress):
        percent = zelvane.Zelvane_Percentage(args.base_unit, args.bankroll, args.goal,
                                             args.max_loss, args.username, False)
    print("\n".join(plain_words(live, seconds_per_spin())), file=out)
    print("", file=out)
    print(textwrap.fill(
        f"Host's estimate (Zelvane_Percentage), a count over the simulator's fixed layout, not "
        f"the game the strategy plays: goal of {amount(args.goal)} reached in {percent} % of "
        f"{count(RUNS, 'simulated run')} (base unit {amount(args.base_unit)}, bankroll "
        f"{amount(args.bankroll)}, max loss {amount(args.max_loss)})", width=WIDTH,
        subsequent_indent="  "), file=out)
    reason = no_run_starts(args.base_unit, args.max_loss)
    if reason:
        print(textwrap.fill(reason, width=WIDTH, initial_indent="  ", subsequent_indent="  "),
              file=out)
    return percent


def run(settings: EstimateSettings, out: TextIO) -> None:
    estimate(settings, out)
