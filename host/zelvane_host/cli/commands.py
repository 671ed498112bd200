"""The commands of the command line, one row each: what the parser, the
settings checks and the help texts read. A command's module is imported only
when the command runs, so that the help and the other commands never pay for
it."""
import contextlib
import importlib
import sys
from collections.abc import Callable
from dataclasses import dataclass, field
from typing import Any, TextIO

from .. import settings
from .status import ExitStatus


def traced(all_traced: bool) -> ExitStatus:
    return ExitStatus.OK if all_traced else ExitStatus.FAILED


def books_agree(result: Any) -> ExitStatus:
    """A run whose two books disagree is never a success."""
    return ExitStatus.BOOKS_DISAGREE if result.disagree else ExitStatus.OK


def done(answer: object) -> ExitStatus:
    return ExitStatus.OK


@dataclass(frozen=True)
class Command:
    name: str
    help: str
    description: str      # {starting_counts} and {coverages} name the rules' values
    settings: type[Any]   # its fields are the command's options, with their defaults
    module: str           # below zelvane_host.commands; its run(settings, out) runs it
    status: Callable[[Any], ExitStatus] = done   # the run's answer -> exit status
    checks: tuple[str, ...] = ()    # the groups of checks.RULES its settings must pass
    models_live: bool = False       # its live-strategy options say so in their help
    options: dict[str, str] = field(default_factory=dict)  # field -> option of another name

    def run(self, chosen: object, out: TextIO) -> object:
        module = importlib.import_module(f"{PACKAGE}.commands.{self.module}")
        # With --json the document stands alone on standard output: what
        # else is printed, the strategy module's own lines too, goes to
        # standard error.
        alone = getattr(chosen, "json", False)
        with contextlib.redirect_stdout(sys.stderr) if alone else contextlib.nullcontext():
            answer: object = module.run(chosen, out)
        return answer


PACKAGE = __name__.split(".")[0]


MONEY = ("money",)
COMMANDS = (
    Command("play", "play one live run on the simulated table",
            "Play one whole live run of the strategy on the simulated table and show its "
            "summary.", settings.PlaySettings, "play", status=books_agree,
            checks=(*MONEY, "base unit", "live run", "data folder", "first spin")),
    Command("estimate", "the live strategy's chances, then the host's estimate",
            "The live strategy's chances of its goal, loss floor and table limit, its mean "
            "result and how long a run lasts; then the host's estimate from 1000 simulated "
            "runs of the simulator's fixed layout.",
            settings.EstimateSettings, "estimate", checks=(*MONEY, "base unit"),
            models_live=True),
    Command("best-unit", "the live strategy's figures for every base unit, then the host's pick",
            "For every base unit the table offers, the live strategy's chances and mean "
            "result; then the host's estimate of each and the base unit it picks.",
            settings.BestUnitSettings, "best_unit", checks=(*MONEY, "plot file"),
            models_live=True),
    Command("odds", "the live strategy's odds, then the host's estimate and its exact chance",
            "The live strategy's own odds and figures from its money rules; then the host's "
            "estimate with its interval, and the exact chance of the simulator run it "
            "counts.", settings.OddsSettings, "odds", checks=(*MONEY, "base unit", "plot file"),
            models_live=True, options={"plot": "odds_plot"}),
    Command("advise", "every choice of the live strategy, sorted, the best marked",
            "For the money settings and the table maximum, every choice the player has "
            "(starting corners {starting_counts}, coverage {coverages}, each of the table's base "
            "units) "
            "with the live strategy's chances, mean result and mean spins, sorted by the "
            "criterion of --by, the best marked.", settings.AdviseSettings, "advise",
            checks=(*MONEY, "plot file"), models_live=True, options={"plot": "advise_plot"}),
    Command("reconcile", "reconcile the table ledger over many runs",
            "Play many seeded runs across every setting and compare the table's ledger with "
            "the strategy's own bookkeeping, naming the cause of each difference.",
            settings.ReconcileSettings, "reconcile", status=traced,
            checks=("data folder", "plot file"),
            options={"data_dir": "reconcile_data_dir", "plot": "reconcile_plot"}),
    Command("install", "add the strategy to a host page folder",
            "Run the installer against DIR, which must hold the host's index.html and "
            "scripts.js. Both files are put back as they were when any part fails.",
            settings.InstallSettings, "install", checks=("page folder",)),
)
BY_NAME = {command.name: command for command in COMMANDS}
