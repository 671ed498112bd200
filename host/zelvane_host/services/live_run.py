"""One whole live run of the strategy on the simulated table: the host
session, the transcript and the clock set up around the strategy's own
call, and what the run leaves (its record, its two books, its files) told
back as a PlayResult."""
import contextlib
import os
import random
from dataclasses import dataclass, field
from decimal import Decimal
from typing import Any, TextIO

from ..analysis import books, rules
from ..analysis.levels import most_positions
from ..analysis.stops import Figures, first_stop
from ..settings import PlaySettings
from ..table.ledger import Refusal
from ..table.money import to_money
from ..table.table import TableSettings
from ..table.wheels import RecordedSpins, RecordedWheel
from ..utils import modules
from ..utils.paths import shown as shown_path
from ..utils.progress import BalanceBar
from ..utils.wording import amount, count
from .clock import RealClock, VirtualClock, as_time_module
from .graph import BalanceGraph, PlotNotes
from .mail import Delivery, SmtpSettings
from .session import HostSession
from .transcript import Transcript

FROM_VERSION = "stand-in"
# What a run's record keeps of its settings.
RUN_SETTINGS = ("casino", "table", "currency", "bankroll", "goal", "max_loss", "base_unit",
                "starting_corners", "coverage", "straight_max", "spins")


@dataclass(frozen=True)
class PlayResult:
    """A played run: the strategy's record and books beside the table's."""
    run: str
    outcome: str | None         # the strategy's result (Won, Lost, ...), None without a record
    stop: str | None            # the sentence naming the test that ended the run, or None
    spins: int
    time: str | None            # the run's time at the table as the strategy records it
    bankroll: float
    strategy_balance: float | None  # the strategy's final balance, None without a record
    table_balance: Decimal
    difference: Decimal | None  # table less strategy, None without a record
    rounds: int
    refused: int                # chips (and repeat or double presses) the table refused
    first_refusal: Refusal | None
    causes: dict[str, tuple[int, Decimal]]  # cause -> (spins, amount) of the books' differences
    traced: Decimal             # the sum of those differences
    record: str                 # the files written
    balances: str
    transcript: str
    mail: Delivery | None
    plot: str | None
    # The run's graphs, whose windows the command shows once it has told the run.
    graphs: tuple[BalanceGraph, ...] = field(default=(), repr=False, compare=False)

    @property
    def disagree(self) -> bool:
        """The two books end on different balances."""
        return bool(self.difference)

    def table_first(self) -> str:
        """The table's figures, then the strategy's, for a run whose books disagree."""
        return books.table_first(self.bankroll, self.table_balance, self.outcome,
                                 self.strategy_balance, self.refused,
                                 books.main_cause(self.causes))


def run_settings(settings: PlaySettings) -> dict[str, Any]:
    """The settings a run's record keeps; a recorded history by its file."""
    kept = {name: getattr(settings, name) for name in RUN_SETTINGS}
    kept["spins"] = settings.spins.path if settings.spins else None
    return kept


def settings_text(settings: PlaySettings) -> str:
    return (f"bankroll {amount(settings.bankroll)}, goal {amount(settings.goal)}, "
            f"max loss {amount(settings.max_loss)}, base unit {amount(settings.base_unit)}, "
            f"{count(settings.starting_corners, 'starting corner')}, coverage {settings.coverage}")


def table_settings(settings: PlaySettings) -> TableSettings:
    return TableSettings(casino=settings.casino, table=settings.table,
                         currency=settings.currency, seed=settings.seed,
                         balance=to_money(settings.bankroll),
                         straight_max=to_money(settings.straight_max),
                         betting_seconds=settings.betting_seconds,
                         spin_seconds=settings.spin_seconds,
                         last_call_seconds=min(3.0, settings.betting_seconds / 5))


def smtp_settings(settings: PlaySettings) -> SmtpSettings:
    security = settings.smtp_security
    port = settings.smtp_port or {"ssl": 465, "starttls": 587}.get(security, 25)
    return SmtpSettings(host=settings.smtp_host or "", port=port, user=settings.smtp_user or "",
                        security=security)


def play(settings: PlaySettings, out: TextIO, progress_bar: bool = True,
         forecast: str | None = None) -> PlayResult:
    """One live run; `progress_bar` False keeps a --quiet run from drawing
    its own bar (a caller drawing one for many runs); `forecast`, a line on
    its expected length, is told up front."""
    zelvane = modules.load("Zelvane", ("Zelvane_Strategy",))
    clock = RealClock() if settings.realtime else VirtualClock()
    session = HostSession(data_dir=settings.data_dir, settings=table_settings(settings),
                          clock=clock, smtp=smtp_settings(settings),
                          show_window=not settings.no_window,
                          run_settings=run_settings(settings),
                          wheel=RecordedWheel(settings.spins.numbers) if settings.spins else None)
    transcript_path = os.path.join(session.data_dir, "transcripts", session.run_id + ".txt")
    os.makedirs(os.path.dirname(transcript_path), exist_ok=True)
    floor, target = settings.bankroll - settings.max_loss, settings.bankroll + settings.goal
    progress = BalanceBar(floor, target) if settings.quiet and progress_bar else None
    first_stake = rules.first_stake(settings.starting_corners, settings.base_unit)
    transcript = Transcript(transcript_path, session, out, settings.starting_corners,
                            first_stake, settings.coverage, echo=settings.echo,
                            spin_lines=not settings.quiet and not settings.echo,
                            progress=progress)
    session.plot_notes = lambda: plot_notes(session, transcript, settings)
    session.records.ending = lambda balance: stop_sentence(session, transcript, settings, balance)
    random.seed(settings.seed)
    real_time = zelvane.time
    if not settings.realtime:
        zelvane.time = as_time_module(clock)
    try:
        print(f"Playing {settings.casino} {settings.table} ({settings.currency}), "
              f"seed {settings.seed}: {settings_text(settings)}", file=out, flush=True)
        if settings.spins:
            print(recorded_words(settings.spins, session.settings.shown_results), file=out,
                  flush=True)
        if forecast is not None:
            print(forecast, file=out, flush=True)
        with session, transcript, contextlib.redirect_stdout(transcript):
            zelvane.Zelvane_Strategy(settings.casino, settings.table, settings.currency,
                                     settings.base_unit, settings.bankroll, settings.goal,
                                     settings.max_loss,
                                     [settings.starting_corners, settings.coverage], settings.to,
                                     FROM_VERSION, not settings.no_graph)
    except (OSError, KeyboardInterrupt) as stop:
        # The run was not played out: say how far it came and what it left.
        stop.add_note(abandoned(session, transcript, stop))
        raise
    finally:
        zelvane.time = real_time
        if progress:
            progress.close()
    return summarise(session, transcript, settings)


def recorded_words(spins: RecordedSpins, shown: int) -> str:
    """'Winning numbers from spins.txt: 60 recorded numbers, played in
    order: the first 20 are the table's board ...'"""
    most = len(spins.numbers) - shown - 1
    return (f"Winning numbers from {shown_path(spins.path)}: "
            f"{count(len(spins.numbers), 'recorded number')}, "
            f"played in order: the first {shown} are the table's board when it opens, the "
            f"next the round the strategy watches, then at most {count(most, 'spin')}.")


def out_of_spins(spins: int) -> str:
    """The ending of a run that played a recorded history to its end."""
    return f"out of recorded spins after {spins:,}"


def stop_sentence(session: HostSession, transcript: Transcript, settings: PlaySettings,
                  balance: float | None) -> str | None:
    """The test that ended the run, asked again on its final figures."""
    if balance is None:
        return None
    figures = Figures(bankroll=settings.bankroll, goal=settings.goal, max_loss=settings.max_loss,
                      balance=balance, stake=float(transcript.announced),
                      corner_max=session.table.max_bets()[rules.CORNER_MAXIMUM_ITEM])
    stop = first_stop(figures)
    if stop and stop.name == "table limit" and session.table.closed:
        # The table closed its maxima below any stake: no number was left.
        return (f"{out_of_spins(session.records.spins())} (the strategy records the closed table "
                f"as its table limit)")
    return stop.why(figures, "next") if stop else None


# Why a run was left, by what ended it, the first that matches.
ABANDONED: dict[type[BaseException], str] = {
    BrokenPipeError: "its output pipe closed", KeyboardInterrupt: "interrupted",
    OSError: "a write failed"}


def abandoned(session: HostSession, transcript: Transcript, stop: BaseException) -> str:
    """'the run ... was abandoned after 12 spins (interrupted); its partial
    files: the transcript ...'"""
    why = next(text for kind, text in ABANDONED.items() if isinstance(stop, kind))
    files = [f"the transcript {shown_path(transcript.path)}"]
    if session.records.saved_records:
        files.append(f"its record in {shown_path(session.records.records_path)} and "
                     f"{shown_path(session.records.balances_path)}")
    files += [f"the e-mail {shown_path(d.where)}" for d in session.deliveries if d.how == "outbox"]
    files += [f"the plot {shown_path(g.written)}" for g in session.graphs if g.written]
    return (f"the run {session.run_id} was abandoned after {count(transcript.spins, 'spin')} "
            f"({why}); its partial files: {'; '.join(files)}")


def outcome_text(outcome: str | None, spins: int, stop: str | None,
                 time: str | None = None) -> str:
    """'Lost after 81 spins (0:34:10 at the table); stopped: the next stake ...'"""
    text = f"{outcome} after {count(spins, 'spin')}"
    if time is not None:
        text += f" ({time} at the table)"
    return f"{text}; stopped: {stop}" if stop else text


def plot_notes(session: HostSession, transcript: Transcript,
               settings: PlaySettings) -> PlotNotes:
    """What the balance graph shows beside the path: the run's seed,
    settings and outcome, its target balance and loss floor, its hits, the
    positions each spin covered, and the table's balance where it is not
    the strategy's."""
    record = session.records.last_record()
    outcome = None
    trace = transcript.trace
    if record is not None:
        stop = stop_sentence(session, transcript, settings, record.final_balance)
        outcome = outcome_text(record.result, session.records.spins(), stop)
        ledger = session.table.ledger
        if books.disagree(ledger.balance, record.final_balance):
            outcome = (books.table_first(settings.bankroll, ledger.balance, record.result,
                                         record.final_balance, ledger.refused,
                                         books.main_cause(trace.causes))
                       + f"\nThe strategy's books: {outcome}")
    # The lines as the run draws them from its rounded settings; the floor is
    # the one the user set, which a stake may not reach into.
    initial = round(settings.bankroll, 2)
    floor = rules.floor_line(initial, round(settings.max_loss, 2))
    target = rules.goal_line(initial, round(settings.goal, 2))
    return PlotNotes(
        title=f"Zelvane, seed {settings.seed}: {settings_text(settings)}"
              + (f"; winning numbers recorded in "
                 f"{shown_path(os.path.basename(settings.spins.path))}"
                 if settings.spins else ""), outcome=outcome,
        lines=[(target, f"target balance {amount(target)}", "goal"),
               (settings.bankroll, f"bankroll {amount(settings.bankroll)}", "start"),
               (floor, f"loss floor {amount(floor)}", "floor")],
        hits=trace.hits.items, hit_count=len(trace.hits), positions=trace.positions.points(),
        most_positions=most_positions(settings.coverage),
        table=trace.table.points() if trace.differ else [])


def summarise(session: HostSession, transcript: Transcript,
              settings: PlaySettings) -> PlayResult:
    records = session.records
    record = records.last_record()
    strategy_balance = record.final_balance if record else None
    ledger = session.table.ledger
    difference = (ledger.balance - to_money(strategy_balance)
                  if strategy_balance is not None else None)
    return PlayResult(
        run=session.run_id,
        outcome=record.result if record else None,
        stop=stop_sentence(session, transcript, settings, strategy_balance),
        spins=records.spins(),
        time=record.total_time if record else None,
        bankroll=settings.bankroll,
        strategy_balance=strategy_balance,
        table_balance=ledger.balance,
        difference=difference,
        rounds=ledger.settled,
        refused=ledger.refused,
        first_refusal=ledger.first_refusal,
        causes=dict(transcript.trace.causes),
        traced=transcript.trace.traced,
        record=records.records_path,
        balances=records.balances_path,
        transcript=transcript.path,
        mail=session.deliveries[-1] if session.deliveries else None,
        plot=next((g.written for g in session.graphs if g.written), None),
        graphs=tuple(session.graphs))
