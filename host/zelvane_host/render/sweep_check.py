"""What reconcile says of its runs held against the exact odds of their
settings: each ending's count and the mean result beside the exact
expectation, with its 95 % interval and z-score; and each money setting's
percentiles of the result beside the exact distribution's."""
from collections.abc import Sequence

from ..analysis.ending_check import SweepCheck
from ..analysis.intervals import Z95
from ..analysis.spread_check import SettingSpread
from ..utils.wording import amount, count


def held_lines(check: SweepCheck) -> list[str]:
    """The sweep's endings beside the exact odds, as the command prints them."""
    r = check.result
    if not check.runs or r is None:
        return [f"No run's settings are within the exact solver's budget: "
                f"{check.not_exact:,} runs not held against exact odds."]
    lines = [f"Held against the exact odds of the same settings ({check.runs:,} runs; each "
             f"count beside the exact expectation, its 95 % interval and z-score):"]
    for held in check.endings:
        if held.sd == 0:
            spread = "exact: it never ends otherwise" if held.expected else "never expected"
            lines.append(f"  {held.what:<12}{held.observed:>8,.0f}   expected "
                         f"{held.expected:>10,.1f}   ({spread})")
            continue
        lines.append(f"  {held.what:<12}{held.observed:>8,.0f}   expected {held.expected:>10,.1f}"
                     f"   ({held.low:,.1f} to {held.high:,.1f})   z {held.z:+.2f}")
    lines.append(f"  {'mean result':<12}{r.observed:>8,.2f}   expected {r.expected:>10,.2f}"
                 f"   ({r.low:,.2f} to {r.high:,.2f})   z {r.z:+.2f}   a run")
    outside = [h for h in (*check.endings, r) if h.sd and abs(h.z) > Z95]
    if outside:
        lines.append("Outside its 95 % interval: " + ", ".join(
            f"{h.what} (z {h.z:+.2f})" for h in outside) + "; one in twenty such figures is, "
            "by chance alone.")
    else:
        lines.append("Every figure lies within its 95 % interval of the exact odds.")
    if check.not_exact:
        lines.append(f"{check.not_exact:,} runs left out: their settings are beyond the exact "
                     f"solver's budget.")
    return lines


def percent(share: float) -> str:
    return f"{100 * share:.1f} %"


def spread_lines(spreads: Sequence[SettingSpread]) -> list[str]:
    """Each money setting's percentiles of the result beside the exact
    distribution's, as the command prints them."""
    lines = ["The result's percentiles beside the exact distribution of the same settings "
             "(the runs' result, the exact one, the exact chance of a result below and at or "
             "below the runs' one, and the 95 % interval of the share of runs there):"]
    outside = []
    for s in spreads:
        lines.append(f"  bankroll {amount(s.bankroll)}, goal {amount(s.goal)}, max loss "
                     f"{amount(s.max_loss)}, base unit {amount(s.base_unit)}, corner maximum "
                     f"{amount(s.corner_maximum)}: {count(s.runs, 'run')}")
        for p in s.percentiles:
            lines.append(f"    {str(p.percentile) + 'th':<5}{amount(p.observed):>10}   exact "
                         f"{amount(p.exact):>10}   below {percent(p.below)} to "
                         f"{percent(p.at_or_below)}   ({percent(p.low)} to {percent(p.high)})"
                         f"   z {p.z:+.2f}")
            if not p.consistent:
                outside.append(f"the {p.percentile}th of bankroll {amount(s.bankroll)} "
                               f"(z {p.z:+.2f})")
        if s.not_exact:
            lines.append(f"    {s.not_exact:,} runs left out: their settings are beyond the "
                         f"exact solver's budget.")
    if not any(s.runs for s in spreads):
        lines.append("  No run's settings are within the exact solver's budget.")
    elif outside:
        lines.append("Not consistent with the exact distribution: " + ", ".join(outside)
                     + "; one in twenty such figures is not, by chance alone.")
    else:
        lines.append("Every percentile is consistent with the exact distribution.")
    return lines
