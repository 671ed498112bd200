"""The `reconcile` command: many seeded runs across every setting, each
reconciled spin by spin, and the causes of all differences summed up."""
import io
import itertools
import tempfile
from decimal import Decimal

from .progress import Progress
from .reconcile import by_cause
from .wording import amount, count

# (bankroll, goal, max loss, base unit, straight-up maximum)
MONEY = (
    ("200", "50", "100", "1", "100"),
    ("500", "300", "400", "0.5", "100"),
    ("100", "60", "90", "0.1", "1"),
    ("1000", "800", "900", "2", "10"),
)
GRID = tuple(itertools.product((1, 2, 3), (26, 28, 30), MONEY))


def run_settings(n):
    corners, coverage, (bankroll, goal, max_loss, unit, straight) = GRID[n % len(GRID)]
    return ["play", "--seed", str(n), "--starting-corners", str(corners),
            "--coverage", str(coverage), "--bankroll", bankroll, "--goal", goal,
            "--max-loss", max_loss, "--base-unit", unit, "--straight-max", straight,
            "--quiet", "--no-graph"]


def sweep(runs, data_dir):
    from .cli import build_parser
    from .play import play
    parser = build_parser()
    results = []
    with Progress("runs", runs) as progress:
        for n in range(runs):
            args = parser.parse_args(run_settings(n) + ["--data-dir", data_dir])
            summary = play(args, io.StringIO(), progress_bar=False)
            traced = sum((d.amount for d in summary["differences"]), Decimal(0))
            results.append({"settings": run_settings(n)[1:-2], "outcome": summary["outcome"],
                            "spins": summary["spins"], "difference": summary["difference"],
                            "untraced": summary["difference"] - traced,
                            "causes": by_cause(summary["differences"])})
            progress.advance()
    return results


def report(results, out):
    outcomes, causes = {}, {}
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
    else:
        print("every difference is traced to its cause", file=out)
    return not untraced


def main(args, out):
    if args.data_dir:
        return report(sweep(args.runs, args.data_dir), out)
    with tempfile.TemporaryDirectory() as scratch:
        return report(sweep(args.runs, scratch), out)
