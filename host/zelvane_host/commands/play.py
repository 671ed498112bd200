"""The `play` command: one whole live run of the strategy on the simulated
table, then its summary."""
import contextlib
import os
import random
from dataclasses import dataclass
from decimal import Decimal

from ..analysis.differences import Difference, by_cause, reconcile
from ..analysis.forecast import forecast
from ..analysis.live_figures import Choice
from ..analysis.stops import Figures, first_stop
from ..services.clock import RealClock, VirtualClock, as_time_module
from ..services.graph import PlotNotes
from ..services.mail import Delivery, SmtpSettings
from ..services.session import HostSession
from ..services.transcript import Transcript
from ..table.ledger import Refusal
from ..table.money import to_money
from ..table.table import TableSettings
from ..utils import modules
from ..utils.progress import Progress
from ..utils.wording import amount, count
from .live_summary import forecast_words, seconds_per_spin

FROM_VERSION = "stand-in"
# What a run's record keeps of its settings.
RUN_SETTINGS = ("casino", "table", "currency", "bankroll", "goal", "max_loss", "base_unit",
                "starting_corners", "coverage", "straight_max")


@dataclass(frozen=True)
class PlaySettings:
    seed: int = 7
    bankroll: float = 200
    goal: float = 50
    max_loss: float = 100
    base_unit: float = 1
    starting_corners: int = 1
    coverage: int = 30
    casino: str = "Simulated"
    table: str = "European"
    currency: str = "EUR"
    straight_max: float = 100
    betting_seconds: float = 15.0
    spin_seconds: float = 10.0
    to: str = "player@example.com"
    data_dir: str = "zelvane-data"
    smtp_host: str = None
    smtp_port: int = None
    smtp_user: str = None
    smtp_security: str = "starttls"
    realtime: bool = False
    no_graph: bool = False
    no_window: bool = False
    echo: bool = False
    quiet: bool = False
    yes: bool = False


@dataclass(frozen=True)
class PlayResult:
    """A played run: the strategy's record and books beside the table's."""
    run: str
    outcome: str                # the strategy's result (Won, Lost, ...), None without a record
    stop: str                   # the sentence naming the test that ended the run, or None
    spins: int
    time: str                   # the run's time at the table as the strategy records it
    strategy_balance: float     # the strategy's final balance, None without a record
    table_balance: Decimal
    difference: Decimal         # table less strategy, None without a record
    rounds: int
    refusals: tuple[Refusal, ...]
    differences: tuple[Difference, ...]
    record: str                 # the files written
    balances: str
    transcript: str
    mail: Delivery
    plot: str
    virtual_seconds: float


def settings_text(settings):
    return (f"bankroll {amount(settings.bankroll)}, goal {amount(settings.goal)}, "
            f"max loss {amount(settings.max_loss)}, base unit {amount(settings.base_unit)}, "
            f"{count(settings.starting_corners, 'starting corner')}, coverage {settings.coverage}")


def table_settings(settings):
    return TableSettings(casino=settings.casino, table=settings.table,
                         currency=settings.currency, seed=settings.seed,
                         balance=to_money(settings.bankroll),
                         straight_max=to_money(settings.straight_max),
                         betting_seconds=settings.betting_seconds,
                         spin_seconds=settings.spin_seconds,
                         last_call_seconds=min(3.0, settings.betting_seconds / 5))


def smtp_settings(settings):
    security = settings.smtp_security
    port = settings.smtp_port or {"ssl": 465, "starttls": 587}.get(security, 25)
    return SmtpSettings(host=settings.smtp_host or "", port=port, user=settings.smtp_user or "",
                        security=security)


def play(settings: PlaySettings, out, progress_bar=True, forecast=None) -> PlayResult:
    """One live run and its summary; `progress_bar` False keeps a --quiet run
    from drawing its own bar (a caller drawing one for many runs); a
    `forecast` of its length is told up front."""
    zelvane = modules.load("Zelvane", ("Zelvane_Strategy",))
    clock = RealClock() if settings.realtime else VirtualClock()
    session = HostSession(data_dir=settings.data_dir, settings=table_settings(settings),
                          clock=clock, smtp=smtp_settings(settings),
                          show_window=not settings.no_window,
                          run_settings={name: getattr(settings, name) for name in RUN_SETTINGS})
    transcript_path = os.path.join(session.data_dir, "transcripts", session.run_id + ".txt")
    os.makedirs(os.path.dirname(transcript_path), exist_ok=True)
    progress = Progress("spins") if settings.quiet and progress_bar else None
    first_stake = round(settings.starting_corners * settings.base_unit, 2)
    transcript = Transcript(transcript_path, session, out, settings.starting_corners,
                            first_stake, echo=settings.echo,
                            spin_lines=not settings.quiet and not settings.echo,
                            progress=progress)
    session.plot_notes = lambda: plot_notes(session, transcript, settings)
    random.seed(settings.seed)
    real_time = zelvane.time
    if not settings.realtime:
        zelvane.time = as_time_module(clock)
    print(f"Playing {settings.casino} {settings.table} ({settings.currency}), "
          f"seed {settings.seed}: {settings_text(settings)}", file=out, flush=True)
    if forecast is not None:
        print(forecast_words(forecast), file=out, flush=True)
    try:
        with session, transcript, contextlib.redirect_stdout(transcript):
            zelvane.Zelvane_Strategy(settings.casino, settings.table, settings.currency,
                                     settings.base_unit, settings.bankroll, settings.goal,
                                     settings.max_loss,
                                     [settings.starting_corners, settings.coverage], settings.to,
                                     FROM_VERSION, not settings.no_graph)
    finally:
        zelvane.time = real_time
        if progress:
            progress.close()
    summary = summarise(session, transcript, clock, settings)
    print_summary(summary, out)
    return summary


def stop_sentence(session, transcript, settings, balance):
    """The test that ended the run, asked again on its final figures."""
    if balance is None:
        return None
    figures = Figures(bankroll=settings.bankroll, goal=settings.goal, max_loss=settings.max_loss,
                      balance=balance, stake=float(transcript.announced),
                      corner_max=session.table.max_bets()[3])
    stop = first_stop(figures)
    return stop.why(figures, "next") if stop else None


def outcome_text(outcome, spins, stop, time=None):
    """'Lost after 81 spins (0:34:10 at the table); stopped: the next stake ...'"""
    text = f"{outcome} after {count(spins, 'spin')}"
    if time is not None:
        text += f" ({time} at the table)"
    return f"{text}; stopped: {stop}" if stop else text


def plot_notes(session, transcript, settings):
    """What the balance graph shows beside the path: the run's seed,
    settings and outcome, its goal and loss floor, its hits and levels."""
    record = session.records.last_record()
    outcome = None
    if record is not None:
        stop = stop_sentence(session, transcript, settings, record.final_balance)
        outcome = outcome_text(record.result, session.records.spins(), stop)
    hits, levels, previous = [], [], to_money(settings.bankroll)
    for n, spin in enumerate(transcript.spins, start=1):
        if spin.balance - previous + spin.stake > 0:
            hits.append((n, float(spin.balance)))
        levels.append((n, spin.level))
        previous = spin.balance
    floor, goal = settings.bankroll - settings.max_loss, settings.bankroll + settings.goal
    return PlotNotes(
        title=f"Zelvane, seed {settings.seed}: {settings_text(settings)}", outcome=outcome,
        lines=[(goal, f"goal {amount(goal)}", "goal"),
               (settings.bankroll, f"bankroll {amount(settings.bankroll)}", "start"),
               (floor, f"loss floor {amount(floor)}", "floor")],
        hits=hits, levels=levels)


def summarise(session, transcript, clock, settings):
    records = session.records
    record = records.last_record()
    strategy_balance = record.final_balance if record else None
    table_balance = session.table.ledger.balance
    difference = (table_balance - to_money(strategy_balance)
                  if strategy_balance is not None else None)
    return PlayResult(
        run=session.run_id,
        outcome=record.result if record else None,
        stop=stop_sentence(session, transcript, settings, strategy_balance),
        spins=records.spins(),
        time=record.total_time if record else None,
        strategy_balance=strategy_balance,
        table_balance=table_balance,
        difference=difference,
        rounds=len(session.table.ledger.rounds),
        refusals=tuple(session.table.ledger.refusals),
        differences=tuple(reconcile(transcript.spins, settings.bankroll, settings.coverage)),
        record=records.records_path,
        balances=records.balances_path,
        transcript=transcript.path,
        mail=session.deliveries[-1] if session.deliveries else None,
        plot=next((g.written for g in session.graphs if g.written), None),
        virtual_seconds=clock.elapsed())


def mail_line(mail):
    if mail is None:
        return "not sent"
    return f"sent to {mail.where}" if mail.how == "smtp" else mail.where


def shown(value):
    return "none" if value is None else amount(value)


def print_summary(s, out):
    lines = [
        "",
        f"Outcome: {outcome_text(s.outcome, s.spins, s.stop, s.time)}",
        f"Final balance, strategy's bookkeeping: {shown(s.strategy_balance)}",
        f"Final balance, table ledger:           {shown(s.table_balance)}",
        f"Difference (table - strategy):         {shown(s.difference)}",
    ]
    explained = sum((d.amount for d in s.differences), Decimal(0))
    if s.difference is not None and explained != s.difference:
        lines.append(f"  of which not traced to a spin:        "
                     f"{amount(s.difference - explained)}")
    for cause, (spins, total) in by_cause(s.differences).items():
        lines.append(f"  {amount(total):>9} over {count(spins, 'spin')}: {cause}")
    if s.refusals:
        lines.append(f"Chips the table refused: {len(s.refusals):,} "
                     f"(first: {s.refusals[0].action}, {s.refusals[0].reason})")
    mail = s.mail
    lines += [
        f"Run record:  {s.record} (run {s.run})",
        f"Balances:    {s.balances}",
        f"Transcript:  {s.transcript}",
        f"E-mail:      {mail_line(mail)}",
    ]
    if mail and mail.note:
        lines.append(f"             {mail.note}")
    lines.append(f"Plot:        {s.plot or 'none (graph off)'}")
    print("\n".join(lines), file=out, flush=True)


def run_forecast(settings):
    """How long the run is expected to last; `settings` may be the parsed
    options."""
    return forecast(Choice.of(settings),
                    seconds_per_spin(settings.betting_seconds, settings.spin_seconds))


def run(settings: PlaySettings, out):
    play(settings, out, forecast=run_forecast(settings))
