"""The `play` command: one whole live run of the strategy on the simulated
table, then its summary."""
import contextlib
import os
import random
from decimal import Decimal

from . import modules, rules
from .clock import RealClock, VirtualClock, as_time_module
from .graph import PlotNotes
from .mail import SmtpSettings
from .money import to_money
from .progress import Progress
from .reconcile import by_cause, reconcile
from .session import close_session, open_session
from .table import TableSettings
from .stops import Figures, first_stop
from .transcript import Transcript
from .wording import amount, count

FROM_VERSION = "stand-in"
# What a run's record keeps of its settings.
RUN_SETTINGS = ("casino", "table", "currency", "bankroll", "goal", "max_loss", "base_unit",
                "starting_corners", "coverage", "straight_max")


def settings_text(args):
    return (f"bankroll {amount(args.bankroll)}, goal {amount(args.goal)}, "
            f"max loss {amount(args.max_loss)}, base unit {amount(args.base_unit)}, "
            f"{count(args.starting_corners, 'starting corner')}, coverage {args.coverage}")


def table_settings(args):
    return TableSettings(casino=args.casino, table=args.table, currency=args.currency,
                         seed=args.seed, balance=to_money(args.bankroll),
                         straight_max=to_money(args.straight_max),
                         betting_seconds=args.betting_seconds, spin_seconds=args.spin_seconds,
                         last_call_seconds=min(3.0, args.betting_seconds / 5))


def smtp_settings(args):
    security = args.smtp_security
    port = args.smtp_port or {"ssl": 465, "starttls": 587}.get(security, 25)
    return SmtpSettings(host=args.smtp_host or "", port=port, user=args.smtp_user or "",
                        security=security)


def play(args, out, progress_bar=True):
    """One live run and its summary; `progress_bar` False keeps a --quiet run
    from drawing its own bar (a caller drawing one for many runs)."""
    zelvane = modules.load("Zelvane", ("Zelvane_Strategy",))
    clock = RealClock() if args.realtime else VirtualClock()
    session = open_session(data_dir=args.data_dir, settings=table_settings(args), clock=clock,
                           smtp=smtp_settings(args), show_window=not args.no_window,
                           run_settings={name: getattr(args, name) for name in RUN_SETTINGS})
    transcript_path = os.path.join(session.data_dir, "transcripts", session.run_id + ".txt")
    os.makedirs(os.path.dirname(transcript_path), exist_ok=True)
    progress = Progress("spins") if args.quiet and progress_bar else None
    first_stake = round(args.starting_corners * args.base_unit, 2)
    transcript = Transcript(transcript_path, session, out, args.starting_corners, first_stake,
                            echo=args.echo, spin_lines=not args.quiet and not args.echo,
                            progress=progress)
    session.plot_notes = lambda: plot_notes(session, transcript, args)
    random.seed(args.seed)
    real_time = zelvane.time
    if not args.realtime:
        zelvane.time = as_time_module(clock)
    print(f"Playing {args.casino} {args.table} ({args.currency}), seed {args.seed}: "
          f"{settings_text(args)}", file=out, flush=True)
    try:
        with transcript, contextlib.redirect_stdout(transcript):
            zelvane.Zelvane_Strategy(args.casino, args.table, args.currency, args.base_unit,
                                     args.bankroll, args.goal, args.max_loss,
                                     [args.starting_corners, args.coverage], args.to,
                                     FROM_VERSION, not args.no_graph)
    finally:
        zelvane.time = real_time
        if progress:
            progress.close()
        close_session()
    summary = summarise(session, transcript, clock, args)
    print_summary(summary, out)
    return summary


def stop_sentence(session, transcript, args, balance):
    """The test that ended the run, asked again on its final figures."""
    if balance is None:
        return None
    figures = Figures(bankroll=args.bankroll, goal=args.goal, max_loss=args.max_loss,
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


def plot_notes(session, transcript, args):
    """What the balance graph shows beside the path: the run's seed,
    settings and outcome, its goal and loss floor, its hits and levels."""
    record = session.records.saved_records[-1] if session.records.saved_records else None
    outcome = None
    if record is not None:
        stop = stop_sentence(session, transcript, args, record[6])
        outcome = outcome_text(record[7], session.records.spins(), stop)
    hits, levels, previous = [], [], to_money(args.bankroll)
    for n, spin in enumerate(transcript.spins, start=1):
        if spin.balance - previous + spin.stake > 0:
            hits.append((n, float(spin.balance)))
        levels.append((n, spin.level))
        previous = spin.balance
    # The lines as the run draws them from its rounded settings; the floor is
    # the one the user set, which a stake may not reach into.
    initial = round(args.bankroll, 2)
    floor = rules.floor_line(initial, round(args.max_loss, 2))
    goal = rules.goal_line(initial, round(args.goal, 2))
    return PlotNotes(
        title=f"Zelvane, seed {args.seed}: {settings_text(args)}", outcome=outcome,
        lines=[(goal, f"goal {amount(goal)}", "goal"),
               (args.bankroll, f"bankroll {amount(args.bankroll)}", "start"),
               (floor, f"loss floor {amount(floor)}", "floor")],
        hits=hits, levels=levels)


def summarise(session, transcript, clock, args):
    records = session.records
    record = records.saved_records[-1] if records.saved_records else None
    spins = records.spins()
    strategy_balance = record[6] if record else None
    table_balance = session.table.ledger.balance
    difference = (table_balance - to_money(strategy_balance)
                  if strategy_balance is not None else None)
    return {
        "run": session.run_id,
        "outcome": record[7] if record else None,
        "stop": stop_sentence(session, transcript, args, strategy_balance),
        "spins": spins,
        "time": record[8] if record else None,
        "strategy_balance": strategy_balance,
        "table_balance": table_balance,
        "difference": difference,
        "rounds": len(session.table.ledger.rounds),
        "refusals": list(session.table.ledger.refusals),
        "differences": reconcile(transcript.spins, args.bankroll, args.coverage),
        "record": records.records_path,
        "balances": records.balances_path,
        "transcript": transcript.path,
        "mail": session.deliveries[-1] if session.deliveries else None,
        "plot": next((g.written for g in session.graphs if g.written), None),
        "virtual_seconds": clock.elapsed(),
    }


def mail_line(mail):
    if mail is None:
        return "not sent"
    return f"sent to {mail.where}" if mail.how == "smtp" else mail.where


def shown(value):
    return "none" if value is None else amount(value)


def print_summary(s, out):
    lines = [
        "",
        f"Outcome: {outcome_text(s['outcome'], s['spins'], s['stop'], s['time'])}",
        f"Final balance, strategy's bookkeeping: {shown(s['strategy_balance'])}",
        f"Final balance, table ledger:           {shown(s['table_balance'])}",
        f"Difference (table - strategy):         {shown(s['difference'])}",
    ]
    explained = sum((d.amount for d in s["differences"]), Decimal(0))
    if s["difference"] is not None and explained != s["difference"]:
        lines.append(f"  of which not traced to a spin:        "
                     f"{amount(s['difference'] - explained)}")
    for cause, (spins, total) in by_cause(s["differences"]).items():
        lines.append(f"  {amount(total):>9} over {count(spins, 'spin')}: {cause}")
    if s["refusals"]:
        lines.append(f"Chips the table refused: {len(s['refusals']):,} "
                     f"(first: {s['refusals'][0].action}, {s['refusals'][0].reason})")
    mail = s["mail"]
    lines += [
        f"Run record:  {s['record']} (run {s['run']})",
        f"Balances:    {s['balances']}",
        f"Transcript:  {s['transcript']}",
        f"E-mail:      {mail_line(mail)}",
    ]
    if mail and mail.note:
        lines.append(f"             {mail.note}")
    lines.append(f"Plot:        {s['plot'] or 'none (graph off)'}")
    print("\n".join(lines), file=out, flush=True)
