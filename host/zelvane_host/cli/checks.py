"""Settings that are bad only together, in one table of groups that the
commands' rows name. A message names the settings as the user gave them,
and says "the default" for one the user never typed, so that no one is told
to change what they did not set."""
import os
from argparse import Namespace
from collections.abc import Callable, Iterable, Iterator
from decimal import Decimal
from typing import Any

from ..analysis import first_spin, rules, stops
from ..table.ledger import NO_BALANCE, OVER_MAXIMUM
from ..table.table import FIRST_SPIN_ROUNDS, TableSettings
from ..utils.paths import shown
from ..utils.wording import amount, count
from .commands import BY_NAME
from .places import file_problem, folder_problem

# dest -> (option, what the user calls it, how its value is written)
SETTINGS: dict[str, tuple[str, str, Callable[[Any], str]]] = {
    "bankroll": ("--bankroll", "bankroll", amount),
    "goal": ("--goal", "goal", amount),
    "max_loss": ("--max-loss", "max loss", amount),
    "base_unit": ("--base-unit", "base unit", amount),
    "straight_max": ("--straight-max", "straight-up maximum", amount),
    "starting_corners": ("--starting-corners", "starting corners", str),
}


def given(args: Namespace, dest: str) -> bool:
    return dest in getattr(args, "given", ())


def setting(args: Namespace, dest: str) -> str:
    """'--max-loss 300.00' when the user typed it, else 'the default max loss 100.00'."""
    option, label, show = SETTINGS[dest]
    value = show(getattr(args, dest))
    return f"{option} {value}" if given(args, dest) else f"the default {label} {value}"


def corner_max(args: Namespace) -> float:
    return args.straight_max * rules.CORNER_MULTIPLE


def start_figures(args: Namespace) -> stops.Figures:
    """The figures of a live run's first loop test."""
    return stops.Figures(bankroll=args.bankroll, goal=args.goal, max_loss=args.max_loss,
                         balance=round(args.bankroll, 2),
                         stake=rules.first_stake(args.starting_corners, args.base_unit),
                         corner_max=corner_max(args))


# Where the figures of a stop come from, to name the settings behind them.
STOP_SOURCES: dict[str, Callable[[Namespace], str]] = {
    "loss floor": lambda a: f"{setting(a, 'bankroll')} less {setting(a, 'max_loss')}",
    "goal": lambda a: f"{setting(a, 'bankroll')} plus {setting(a, 'goal')}",
    "table limit": lambda a: f"four times {setting(a, 'straight_max')}",
}


def cannot_start(args: Namespace) -> str | None:
    figures = start_figures(args)
    stop = stops.first_stop(figures)
    if stop is None:
        return None
    corners = count(args.starting_corners, "starting corner")
    default = "" if given(args, "starting_corners") else " (the default)"
    stake = f"{corners}{default} × {setting(args, 'base_unit')}"
    return (f"the run cannot start: {stop.why(figures, 'first')} ({stake}; "
            f"{STOP_SOURCES[stop.name](args)})")


def chips_text(parts: Iterable[tuple[Decimal, int]]) -> str:
    """'4 × 100.00 + 2 × 25.00'"""
    return " + ".join(f"{n} × {amount(chip)}" for chip, n in parts)


# What the table says of the first chip it refuses, by the ledger's reason.
REFUSED: dict[str, Callable[[first_spin.RefusedChip, Namespace], str]] = {
    OVER_MAXIMUM: lambda r, a: (f"the table refuses the {amount(r.chip)} chip that takes a "
                                f"corner to {amount(r.holding)}, over the table's corner maximum "
                                f"{amount(r.limit)} ({STOP_SOURCES['table limit'](a)})"),
    NO_BALANCE: lambda r, a: (f"the table refuses the {amount(r.chip)} chip with only "
                              f"{amount(r.limit)} of {setting(a, 'bankroll')} left"),
    first_spin.UNDER_SMALLEST: lambda r, a: (f"the table's smallest chip is "
                                             f"{amount(r.limit)}"),
}


def refused_first_chip(args: Namespace) -> str | None:
    """A first spin that the strategy would play but the table would not
    take whole: its chips, laid as the table lays them."""
    refused = first_spin.refused_chip(args.starting_corners, args.base_unit, args.bankroll,
                                      corner_max(args))
    if refused is None:
        return None
    spin = first_spin.first_spin(args.starting_corners, args.base_unit)
    laid = f" ({chips_text(spin.chips)})" if spin.chips else ""
    return (f"the run cannot start: its first spin would lay {amount(spin.share)} on each "
            f"starting corner{laid}, and {REFUSED[refused.reason](refused, args)}")


def too_few_spins(args: Namespace) -> str | None:
    """A recorded history must fill the table's board and leave the first
    spin its number: the strategy watches one round before it bets."""
    if not args.spins:
        return None
    board = TableSettings().shown_results
    needed = board + FIRST_SPIN_ROUNDS
    have = len(args.spins.numbers)
    if have >= needed:
        return None
    return (f"--spins {shown(args.spins.path)} holds {count(have, 'winning number')}; a run "
            f"needs at least {needed}: {board} for the table's board when it opens, then "
            f"{FIRST_SPIN_ROUNDS} for the round the strategy watches and its first spin")


# The rules by group; a command's row names the groups its settings must
# pass, and they are asked in this order.
# A rule: the settings -> its message, or a false value when they agree.
Rule = Callable[[Namespace], object]
RULES: dict[str, tuple[Rule, ...]] = {
    "money": (
        lambda a: a.max_loss > a.bankroll and
        f"{setting(a, 'max_loss')} is more than {setting(a, 'bankroll')}",),
    "base unit": (
        lambda a: a.base_unit > a.bankroll and
        f"{setting(a, 'base_unit')} is more than {setting(a, 'bankroll')}",),
    "live run": (
        lambda a: a.casino == "Stake_us" and "the strategy does not play at Stake_us",
        lambda a: a.smtp_user and not a.smtp_host and "--smtp-user needs --smtp-host",
        lambda a: a.smtp_security not in ("starttls", "ssl", "none") and
        f"$ZELVANE_SMTP_SECURITY {a.smtp_security!r}: use starttls, ssl or none"),
    # Where a command writes, told before anything runs.
    "data folder": (lambda a: a.data_dir and folder_problem("--data-dir", a.data_dir),),
    "plot file": (lambda a: a.plot and file_problem("--plot", a.plot),),
    "first spin": (
        too_few_spins,
        cannot_start,
        refused_first_chip),
    "page folder": (
        lambda a: not os.path.isdir(a.dir) and f"{shown(a.dir)} is not a folder",
        lambda a: (missing := [f for f in ("index.html", "scripts.js")
                               if not os.path.isfile(os.path.join(a.dir, f))])
        and f"{shown(a.dir)} has no {' and no '.join(missing)}"),
}


def broken(args: Namespace) -> Iterator[str]:
    """The message of each rule that the command's settings break, in table
    order, each rule asked only once the ones before it are answered."""
    return (str(message) for group in BY_NAME[args.command].checks for rule in RULES[group]
            for message in [rule(args)] if message)


def problems(args: Namespace) -> list[str]:
    """Every message of a rule that the command's settings break, in table order."""
    return list(broken(args))


def first_problem(args: Namespace) -> str | None:
    return next(broken(args), None)
