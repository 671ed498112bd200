"""What reconcile says of its runs held against the exact odds of their
settings: each ending's count and the mean result beside the exact
expectation, with its 95 % interval and z-score."""
from ..analysis.ending_check import SweepCheck
from ..analysis.intervals import Z95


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
