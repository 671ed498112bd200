"""The `reconcile` command: many seeded runs across every setting, each
reconciled spin by spin, and the causes of all differences summed up."""
import io
import itertools
import shutil
import tempfile
from dataclasses import dataclass
from decimal import Decimal
from typing import Any, TextIO

from ..analysis import rules
from ..analysis.ending_check import SweepCheck, held_against_exact
from ..analysis.live_figures import Choice
from ..analysis.spread_check import SettingSpread, spread_against_exact
from ..render import as_json
from ..render.sweep_check import held_lines, spread_lines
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


@dataclass(frozen=True)
class Cause:
    """One cause of differences between the books, over the sweep."""
    cause: str
    runs: int
    spins: int
    total: Decimal


@dataclass(frozen=True)
class Untraced:
    """A run whose difference is not all traced to causes, as it is replayed."""
    settings: list[str]
    amount: Decimal


@dataclass(frozen=True)
class Sweep:
    """The runs played out, their endings counted, the books compared."""
    runs: int
    outcomes: dict[str, int]
    agree: int                  # runs whose two books end on one balance
    causes: list[Cause]
    untraced: list[Untraced]

    @property
    def traced(self) -> bool:
        return not self.untraced


@dataclass(frozen=True)
class ReconcileResult:
    settings: ReconcileSettings
    sweep: Sweep
    held: SweepCheck | None           # against the exact odds; None when interrupted
    interrupted_during: int | None = None   # the run under way when Ctrl-C came
    kept_in: str | None = None        # where the runs' files are, when they are kept
    plot: str | None = None
    # each money setting's percentiles against the exact distribution; None when interrupted
    spread: tuple[SettingSpread, ...] | None = None


def summed(results: list[dict[str, Any]]) -> Sweep:
    outcomes: dict[str, int] = {}
    causes: dict[str, tuple[int, int, Decimal]] = {}
    for r in results:
        outcomes[r["outcome"]] = outcomes.get(r["outcome"], 0) + 1
        for cause, (spins, differed) in r["causes"].items():
            runs, total_spins, total = causes.get(cause, (0, 0, Decimal(0)))
            causes[cause] = (runs + 1, total_spins + spins, total + differed)
    return Sweep(len(results), dict(sorted(outcomes.items())),
                 sum(1 for r in results if r["difference"] == 0),
                 [Cause(cause, *figures) for cause, figures in sorted(causes.items())],
                 [Untraced(r["settings"], r["untraced"]) for r in results
                  if r["untraced"] != 0])


def report(results: list[dict[str, Any]], out: TextIO) -> bool:
    """The sweep's books as the command prints them; whether every
    difference was traced."""
    sweep = summed(results)
    render_sweep(sweep, out)
    return sweep.traced


def render_sweep(sweep: Sweep, out: TextIO) -> None:
    print(f"{count(sweep.runs, 'run')}: "
          + ", ".join(f"{k} {v:,}" for k, v in sweep.outcomes.items()), file=out)
    print(f"table ledger and strategy agree in {count(sweep.agree, 'run')}; "
          f"{sweep.runs - sweep.agree:,} differ", file=out)
    for c in sweep.causes:
        print(f"  {amount(c.total):>10} in {count(c.runs, 'run')}, {count(c.spins, 'spin')}: "
              f"{c.cause}", file=out)
    if sweep.untraced:
        for u in sweep.untraced:
            print(f"  untraced {amount(u.amount)}: {' '.join(u.settings)}", file=out)
    elif sweep.causes:
        print("every difference is traced to its cause", file=out)
    else:
        print("no spin of any run differs between the two books", file=out)


def reconcile(settings: ReconcileSettings, out: TextIO) -> bool:
    """Plays and reports the runs; whether every difference was traced. An
    interrupted sweep reports the runs it finished, and keeps their files
    (a scratch folder too) where it says."""
    folder = settings.data_dir or tempfile.mkdtemp(prefix="zelvane-reconcile-")
    results: list[dict[str, Any]] = []
    try:
        sweep(settings.runs, folder, results)
    except KeyboardInterrupt as stop:
        stop.add_note(f"the runs' files are kept in {shown(folder)}")
        partial = ReconcileResult(settings, summed(results), None,
                                  interrupted_during=len(results) + 1, kept_in=folder)
        if settings.json:
            as_json.render("reconcile", partial, out)
        else:
            print(f"Interrupted during run {len(results) + 1:,} of {settings.runs:,}; "
                  f"the {count(len(results), 'run')} played out:", file=out, flush=True)
            if results:
                render_sweep(partial.sweep, out)
        raise
    except OSError as failed:
        failed.add_note(f"the runs' files are kept in {shown(folder)}")
        raise
    if not settings.data_dir:
        shutil.rmtree(folder, ignore_errors=True)
    check = held_against_exact([(r["choice"], r["outcome"], r["result"]) for r in results])
    spreads = spread_against_exact([(r["choice"], r["result"]) for r in results])
    result = ReconcileResult(settings, summed(results), check, kept_in=settings.data_dir,
                             plot=plot_sweep(settings.plot, results, check, spreads)
                             if settings.plot else None, spread=spreads)
    if settings.json:
        as_json.render("reconcile", result, out)
    else:
        render_sweep(result.sweep, out)
        print("", file=out)
        print("\n".join(held_lines(check)), file=out)
        print("", file=out)
        print("\n".join(spread_lines(spreads)), file=out)
        if result.plot:
            print(plotting.wrote(result.plot), file=out)
    return result.sweep.traced


run = reconcile
