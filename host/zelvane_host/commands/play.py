"""The `play` command: one whole live run of the strategy on the simulated
table, then its summary."""
from typing import TextIO

from ..analysis.forecast import LONG_RUN_HOURS, Forecast, recorded_hours, run_forecast
from ..render.live import forecast_words, too_long
from ..services.graph import show_windows
from ..services.live_run import PlayResult, outcome_text
from ..services.live_run import play as play_run
from ..services.mail import Delivery
from ..settings import PlaySettings
from ..utils.errors import SettingsRefused
from ..utils.paths import shown as shown_path
from ..utils.wording import amount, count


def play(settings: PlaySettings, out: TextIO, progress_bar: bool = True,
         forecast: Forecast | None = None) -> PlayResult:
    """One live run and its summary, then its graph's window, if it has
    one; a `forecast` of its length is told up front."""
    summary = play_run(settings, out, progress_bar,
                       None if forecast is None else forecast_words(forecast))
    try:
        print_summary(summary, out)
    except OSError as failed:
        failed.add_note(played_out(summary))
        raise
    show_windows(summary.graphs, out)
    return summary


def played_out(s: PlayResult) -> str:
    """What a run whose summary could not be told has kept."""
    kept = [f"its record in {shown_path(s.record)} and {shown_path(s.balances)}",
            f"the transcript {shown_path(s.transcript)}"]
    if s.mail and s.mail.how == "outbox":
        kept.append(f"the e-mail {shown_path(s.mail.where)}")
    if s.plot:
        kept.append(f"the plot {shown_path(s.plot)}")
    return (f"the run {s.run} was played out ({outcome_text(s.outcome, s.spins, None)}), but "
            f"its summary was not shown; its files: {'; '.join(kept)}")


def mail_line(mail: Delivery | None) -> str:
    if mail is None:
        return "not sent"
    return f"sent to {mail.where}" if mail.how == "smtp" else shown_path(mail.where)


def shown(value: object) -> str:
    return "none" if value is None else amount(value)


def print_summary(s: PlayResult, out: TextIO) -> None:
    played = outcome_text(s.outcome, s.spins, s.stop, s.time)
    if s.disagree:
        # The table's balance is the money there is: it comes first.
        head = [f"Outcome: {s.table_first()}", f"The strategy's books: {played}"]
    else:
        head = [f"Outcome: {played}"]
    lines = [
        "",
        *head,
        f"Final balance, strategy's bookkeeping: {shown(s.strategy_balance)}",
        f"Final balance, table ledger:           {shown(s.table_balance)}",
        f"Difference (table - strategy):         {shown(s.difference)}",
    ]
    if s.difference is not None and s.traced != s.difference:
        lines.append(f"  of which not traced to a spin:        "
                     f"{amount(s.difference - s.traced)}")
    for cause, (spins, total) in s.causes.items():
        lines.append(f"  {amount(total):>9} over {count(spins, 'spin')}: {cause}")
    if s.refused and (first := s.first_refusal):
        lines.append(f"Chips the table refused: {s.refused:,} "
                     f"(first: {first.action}, {first.reason})")
    mail = s.mail
    lines += [
        f"Run record:  {shown_path(s.record)} (run {s.run})",
        f"Balances:    {shown_path(s.balances)}",
        f"Transcript:  {shown_path(s.transcript)}",
        f"E-mail:      {mail_line(mail)}",
    ]
    if mail and mail.note:
        lines.append(f"             {mail.note}")
    lines.append(f"Plot:        {shown_path(s.plot) if s.plot else 'none (graph off)'}")
    print("\n".join(lines), file=out, flush=True)


def run(settings: PlaySettings, out: TextIO) -> PlayResult:
    forecast = run_forecast(settings)
    # A run expected to last very long is played only with --yes; a recorded
    # history short enough bounds the run itself.
    bounded = settings.spins is not None and recorded_hours(
        settings.spins, settings.betting_seconds, settings.spin_seconds) <= LONG_RUN_HOURS
    if not settings.yes and not bounded and (why := too_long(forecast)):
        raise SettingsRefused(why)
    return play(settings, out, forecast=forecast)
