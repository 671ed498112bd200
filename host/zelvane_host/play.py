"""The `play` command: one whole live run of the strategy on the simulated
table, then its summary."""
import contextlib
import os
import random
from decimal import Decimal

from . import modules
from .clock import RealClock, VirtualClock, as_time_module
from .mail import SmtpSettings
from .money import to_money
from .progress import Progress
from .reconcile import by_cause, reconcile
from .session import close_session, open_session
from .table import TableSettings
from .transcript import Transcript

FROM_VERSION = "stand-in"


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


def play(args, out):
    zelvane = modules.load("Zelvane", ("Zelvane_Strategy",))
    clock = RealClock() if args.realtime else VirtualClock()
    session = open_session(data_dir=args.data_dir, settings=table_settings(args), clock=clock,
                           smtp=smtp_settings(args), show_window=not args.no_window)
    transcript_path = os.path.join(session.data_dir, "transcripts", session.run_id + ".txt")
    os.makedirs(os.path.dirname(transcript_path), exist_ok=True)
    progress = Progress("spins", stream=None) if args.quiet else None
    first_stake = round(args.starting_corners * args.base_unit, 2)
    transcript = Transcript(transcript_path, session, out, args.starting_corners, first_stake,
                            echo=args.echo, spin_lines=not args.quiet and not args.echo,
                            progress=progress)
    random.seed(args.seed)
    real_time = zelvane.time
    if not args.realtime:
        zelvane.time = as_time_module(clock)
    print(f"Playing {args.casino} {args.table} ({args.currency}), seed {args.seed}: "
          f"bankroll {args.bankroll}, goal {args.goal}, max loss {args.max_loss}, "
          f"base unit {args.base_unit}, {args.starting_corners} starting corner(s), "
          f"coverage {args.coverage}", file=out, flush=True)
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


def summarise(session, transcript, clock, args):
    records = session.records
    record = records.saved_records[-1] if records.saved_records else None
    spins = records.saved_balances[0][-1] if records.saved_balances else 0
    strategy_balance = record[6] if record else None
    table_balance = session.table.ledger.balance
    difference = (table_balance - to_money(strategy_balance)
                  if strategy_balance is not None else None)
    return {
        "run": session.run_id,
        "outcome": record[7] if record else None,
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


def print_summary(s, out):
    lines = [
        "",
        f"Outcome: {s['outcome']} after {s['spins']} spins ({s['time']} at the table)",
        f"Final balance, strategy's bookkeeping: {s['strategy_balance']}",
        f"Final balance, table ledger:           {s['table_balance']}",
        f"Difference (table - strategy):         {s['difference']}",
    ]
    explained = sum((d.amount for d in s["differences"]), Decimal(0))
    if s["difference"] is not None and explained != s["difference"]:
        lines.append(f"  of which not traced to a spin:        {s['difference'] - explained}")
    for cause, (count, amount) in by_cause(s["differences"]).items():
        lines.append(f"  {amount:>9} over {count} spin(s): {cause}")
    if s["refusals"]:
        lines.append(f"Chips the table refused: {len(s['refusals'])} "
                     f"(first: {s['refusals'][0].action}, {s['refusals'][0].reason})")
    mail = s["mail"]
    lines += [
        f"Run record:  {s['record']} (run {s['run']})",
        f"Balances:    {s['balances']}",
        f"Transcript:  {s['transcript']}",
        f"E-mail:      {'sent to ' + mail.where if mail and mail.how == 'smtp' else mail.where if mail else 'not sent'}",
    ]
    if mail and mail.note:
        lines.append(f"             {mail.note}")
    lines.append(f"Plot:        {s['plot'] or 'none (graph off)'}")
    print("\n".join(lines), file=out, flush=True)

