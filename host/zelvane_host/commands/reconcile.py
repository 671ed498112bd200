"""The `reconcile` command: many seeded runs across every setting, each
reconciled spin by spin, and the causes of all differences summed up."""
import io
import itertools
import tempfile
from decimal import Decimal
from typing import Any, TextIO

from ..analysis import rules
from ..services.live_run import play
from ..settings import PlaySettings, ReconcileSettings
from ..table.money import to_number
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


def sweep(runs: int, data_dir: str) -> list[dict[str, Any]]:
    results = []
    with Progress("runs", runs) as progress:
        for n in range(runs):
            summary = play(play_settings(n, data_dir), io.StringIO(), progress_bar=False)
            if summary.difference is None:
                raise RuntimeError(f"run {n} ended without the strategy's record")
            results.append({"settings": shown_settings(n), "outcome": summary.outcome,
                            "spins": summary.spins, "difference": summary.difference,
                            "untraced": summary.difference - summary.traced,
                            "causes": summary.causes})
            progress.advance()
    return results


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


def reconcile(settings: ReconcileSettings, out: TextIO) -> bool:
    """Plays and reports the runs; whether every difference was traced."""
    if settings.data_dir:
        return report(sweep(settings.runs, settings.data_dir), out)
    with tempfile.TemporaryDirectory() as scratch:
        return report(sweep(settings.runs, scratch), out)


run = reconcile
