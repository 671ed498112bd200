"""The reference line that the odds commands show beside the strategy's
figures: bold play's exact chance of the goal, mean result and spins."""
from ..analysis.bold_play import Reference
from ..utils.wording import amount, fill


def reference_words(reference: Reference) -> str:
    r = reference
    head = (f"Reference for comparison, not the strategy: bold play on red (each spin stakes "
            f"what reaches the target balance {amount(r.target)}, or all that is left above the "
            f"loss floor {amount(r.floor)} if that is less, at most the table's "
            f"{amount(r.even_max)} on an even-money bet)")
    bold = r.figures
    if bold is None:
        line = f"{head}: not worked out here, as {r.why_not}."
    else:
        verb = "loses" if bold.mean_result < 0 else "wins"
        line = (f"{head}: exact, {100 * bold.goal:.2f} % to win {amount(r.goal)}; it {verb} "
                f"{amount(abs(bold.mean_result))} a run on average, over "
                f"{bold.mean_spins:,.1f} spins.")
    return fill(line, subsequent_indent="  ")
