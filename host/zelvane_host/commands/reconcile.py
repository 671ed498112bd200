"""The `reconcile` command: many seeded runs across every setting, each
reconciled spin by spin, and the causes of all differences summed up."""
import io
import itertools
import shutil
import tempfile
from decimal import Decimal
from typing import Any, TextIO

from ..analysis import rules
from ..analysis.ending_check import held_against_exact
from ..analysis.live_figures import Choice
from ..render.sweep_check import held_lines
from ..render.sweep_plot import plot_sweep
from ..services.live_run import play
from ..settings import PlaySettings, ReconcileSettings
from ..table.money import to_number
from ..utils import plotting
from ..utils.paths import shown
from ..utils.progress import Progress
from ..utils.wording import amount, count

# (bankroll, goal, max loss, base unit, straight-up maximum)
MONEY = (
    ("200", "50", "100", "1", "100"),
    ("500", "300", "400", "0.5", "100"),
    ("100", "60", "90", "0.1", "1"),
    ("1000", "800", "900", "2", "10"),
)
GRID = tuple(itertools.product(rules.STARTING_COUNTS, rules.COVERAGES, MONEY))


def play_settings(n: int, data_dir: str) -> PlaySettings:
    """Run n's settings: its seed, and its row of the grid in turn."""
    corners, coverage, money = GRID[n % len(GRID)]
    bankroll, goal, max_loss, unit, straight = (to_number(Decimal(m)) for m in money)
    return PlaySettings(seed=n, starting_corners=corners, coverage=coverage, bankroll=bankroll,
                        goal=goal, max_loss=max_loss, base_unit=unit, straight_max=straight,
                        quiet=True, no_graph=True, data_dir=data_dir)


# How a run's settings are told beside an untraced difference, as typed.
SHOWN = (("seed", "--seed"), ("starting_corners", "--starting-corners"),
         ("coverage", "--coverage"), ("bankroll", "--bankroll"), ("goal", "--goal"),
         ("max_loss", "--max-loss"), ("base_unit", "--base-unit"),
         ("straight_max", "--straight-max"))


def shown_settings(n: int) -> list[str]:
    settings = play_settings(n, "")
    return [word for field, option in SHOWN for word in (option, str(getattr(settings, field)))]


def sweep(runs: int, data_dir: str, results: list[dict[str, Any]]) -> None:
    """Plays the runs, each added to `results` once it is played out."""
    with Progress("runs", runs) as progress:
        for n in range(runs):
            settings = play_settings(n, data_dir)
            summary = play(settings, io.StringIO(), progress_bar=False)
            if summary.difference is None or summary.strategy_balance is None:
                raise RuntimeError(f"run {n} ended without the strategy's record")
            results.append({"settings": shown_settings(n), "outcome": summary.outcome,
                            "choice": Choice.of(settings),
                            "result": summary.strategy_balance - settings.bankroll,
                            "spins": summary.spins, "difference": summary.difference,
                            "untraced": summary.difference - summary.traced,
                            "causes": summary.causes})
            progress.advance()


def report(results: list[dict[str, Any]], out: TextIO) -> bool:
    outcomes: dict[str, int] = {}
    causes: dict[str, tuple[int, int, Decimal]] = {}
    for r in results:
        outcomes[r["outcome"]] = outcomes.get(r["outcome"], 0) + 1
        for cause, (spins, differed) in r["causes"].items():
            runs, total_spins, total = causes.get(cause, (0, 0, Decimal(0)))
            causes[cause] = (runs + 1, total_spins + spins, total + differed)
    agree = sum(1 for r in results if r["difference"] == 0)
    untraced = [r for r in results if r["untraced"] != 0]
    print(f"{count(len(results), 'run')}: "
          + ", ".join(f"{k} {v:,}" for k, v in sorted(outcomes.items())), file=out)
    print(f"table ledger and strategy agree in {count(agree, 'run')}; "
          f"{len(results) - agree:,} differ", file=out)
    for cause, (runs, spins, total) in sorted(causes.items()):
        print(f"  {amount(total):>10} in {count(runs, 'run')}, {count(spins, 'spin')}: {cause}",
              file=out)
    if untraced:
        for r in untraced:
            print(f"  untraced {amount(r['untraced'])}: {' '.join(r['settings'])}", file=out)
    elif causes:
        print("every difference is traced to its cause", file=out)
    else:
        print("no spin of any run differs between the two books", file=out)
    return not untraced


def held(results: list[dict[str, Any]], out: TextIO, plot: str | None = None) -> None:
    """The runs' endings beside the exact odds of their settings, and the plot."""
    check = held_against_exact([(r["choice"], r["outcome"], r["result"]) for r in results])
    print("", file=out)
    print("\n".join(held_lines(check)), file=out)
    if plot:
        print(plotting.wrote(plot_sweep(plot, results, check)), file=out)


def reconcile(settings: ReconcileSettings, out: TextIO) -> bool:
    """Plays and reports the runs; whether every difference was traced. An
    interrupted sweep reports the runs it finished, and keeps its files
    (a scratch folder too) where it says."""
    folder = settings.data_dir or tempfile.mkdtemp(prefix="zelvane-reconcile-")
    results: list[dict[str, Any]] = []
    try:
        sweep(settings.runs, folder, results)
    except KeyboardInterrupt as stop:
        stop.add_note(f"the runs' files are kept in {shown(folder)}")
        print(f"Interrupted during run {len(results) + 1:,} of {settings.runs:,}; "
              f"the {count(len(results), 'run')} played out:", file=out, flush=True)
        if results:
            report(results, out)
        raise
    except OSError as failed:
        failed.add_note(f"the runs' files are kept in {shown(folder)}")
        raise
    if not settings.data_dir:
        shutil.rmtree(folder, ignore_errors=True)
    traced = report(results, out)
    held(results, out, settings.plot)
    return traced


run = reconcile
