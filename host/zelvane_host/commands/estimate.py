"""The `estimate` command: the live strategy's own odds first, in plain
words, shown as soon as they are known; then the strategy module's estimate
(a count over the simulator's fixed layout), with a progress bar."""
import random
import textwrap
from dataclasses import dataclass
from typing import TextIO

from ..analysis.estimates import RUNS, counted, estimate_interval, no_run_starts
from ..analysis.intervals import Interval
from ..analysis.live_figures import Choice, LiveFigures, figures_of
from ..analysis.live_odds import load as load_live_model
from ..render import as_json
from ..render.live import plain_words
from ..settings import EstimateSettings
from ..table.table import seconds_per_spin
from ..utils import modules
from ..utils.progress import LONG, Progress
from ..utils.wording import WIDTH, amount, count

NOT_FINISHED = ("the host's estimate was not finished; the live strategy's figures shown "
                "are complete")
NOT_FINISHED_JSON = "the host's estimate was not finished; no document was written"


@dataclass(frozen=True)
class HostEstimate:
    """Zelvane_Percentage's answer as it gives it (a percentage of RUNS
    simulated runs), that share with its interval, and why no simulated run
    plays a spin, where none does."""
    percent: float
    chance: Interval
    no_run_starts: str | None


@dataclass(frozen=True)
class EstimateResult:
    settings: EstimateSettings
    live: LiveFigures
    host: HostEstimate


def live_figures(args: EstimateSettings) -> LiveFigures:
    load_live_model()  # before the estimate's runs, so that a missing model is told at once
    return figures_of([Choice.of(args)], args.live_runs, args.seed, args.exact_memory)[0]


def host_estimate(args: EstimateSettings) -> HostEstimate:
    zelvane = modules.load("Zelvane", ("Zelvane_Percentage", "Zelvane_Simulator"))
    random.seed(args.seed)
    with Progress("simulations", RUNS, announce_over=LONG) as progress, \
            counted(zelvane, "Zelvane_Simulator", progress):
        percent = zelvane.Zelvane_Percentage(args.base_unit, args.bankroll, args.goal,
                                             args.max_loss, args.username, False)
    return HostEstimate(percent, estimate_interval(percent),
                        no_run_starts(args.base_unit, args.max_loss))


def render_live(live: LiveFigures, out: TextIO) -> None:
    print("\n".join(plain_words(live, seconds_per_spin())), file=out)
    print("", file=out)


def render_host(args: EstimateSettings, host: HostEstimate, out: TextIO) -> None:
    print(textwrap.fill(
        f"Host's estimate (Zelvane_Percentage), a count over the simulator's fixed layout, not "
        f"the game the strategy plays: goal of {amount(args.goal)} reached in {host.percent} % "
        f"of {count(RUNS, 'simulated run')} (base unit {amount(args.base_unit)}, bankroll "
        f"{amount(args.bankroll)}, max loss {amount(args.max_loss)})", width=WIDTH,
        subsequent_indent="  "), file=out)
    if host.no_run_starts:
        print(textwrap.fill(host.no_run_starts, width=WIDTH, initial_indent="  ",
                            subsequent_indent="  "), file=out)


def estimate(args: EstimateSettings, out: TextIO) -> EstimateResult:
    """The live figures are shown before the host's estimate starts, as it
    can take minutes; an interrupted wait keeps them and says what is
    missing. With --json, the one document once both are known."""
    live = live_figures(args)
    if not args.json:
        render_live(live, out)
    try:
        # Flushed here, so that whoever has read the live figures and stops
        # the wait is told what was not finished.
        out.flush()
        host = host_estimate(args)
    except KeyboardInterrupt as stop:
        stop.add_note(NOT_FINISHED_JSON if args.json else NOT_FINISHED)
        raise
    result = EstimateResult(args, live, host)
    if args.json:
        as_json.render("estimate", result, out)
    else:
        render_host(args, host, out)
    return result


def run(settings: EstimateSettings, out: TextIO) -> None:
    estimate(settings, out)
