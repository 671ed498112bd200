"""Every option of the command line, each defined once. A command takes the
options named by its settings' fields, in their order, with the defaults
those fields give (or the environment variable an option names);
`{default}` in a help text shows that command's default."""
import argparse
import dataclasses
import functools
import os
from collections.abc import Callable, Mapping, Sequence
from dataclasses import dataclass, field
from typing import Any

from ..analysis import rules
from . import argument_types as t


@dataclass(frozen=True)
class Option:
    flags: tuple[str, ...]
    help: str
    kwargs: dict[str, Any] = field(default_factory=dict)
    show: Callable[[Any], str] = str  # how the help text writes the default
    group: str | None = None      # options of one group exclude each other
    live: bool = False            # about the live strategy where a command models it
    env: str | None = None        # the environment variable that sets the default


def seconds_shown(value: float) -> str:
    return f"{value:g}"


@functools.cache
def options() -> dict[str, Option]:
    """Every option of the command line by its name; made when a command's
    parser first needs it, as the help texts name the strategy's rules."""
    from ..analysis.advice import CRITERIA
    from ..analysis.forecast import LONG_RUN_HOURS

    return {
        "seed": Option(("--seed",), "seed of the wheel and of the strategy's random draws "
                       "(default {default})", dict(type=t.whole(0))),
        "bankroll": Option(("--bankroll",), "starting balance (default {default})",
                           dict(type=t.money)),
        "goal": Option(("--goal",), "profit at which the run stops: it ends at the target "
                       "balance, the bankroll plus the goal (default {default})",
                       dict(type=t.money)),
        "max_loss": Option(("--max-loss",), "loss at which the run stops, at most the bankroll "
                           "(default {default})", dict(type=t.money)),
        "base_unit": Option(("--base-unit",), "base unit, at most the bankroll (default {default})",
                            dict(type=t.money)),
        "starting_corners": Option(("--starting-corners",), "corners bet at the starting level, "
                                   f"{rules.STARTING_COUNTS[0]} to {rules.STARTING_COUNTS[-1]} "
                                   "(default {default})",
                                   dict(type=t.whole(rules.STARTING_COUNTS[0],
                                                     rules.STARTING_COUNTS[-1])), live=True),
        "coverage": Option(("--coverage",), "numbers covered at the end: "
                           f"{rules.listed(rules.COVERAGES)} (default {{default}})",
                           dict(type=int, choices=rules.COVERAGES), live=True),
        "casino": Option(("--casino",), "casino name (default {default})", dict(type=t.label)),
        "table": Option(("--table",), "table name (default {default})", dict(type=t.label)),
        "currency": Option(("--currency",), "account currency (default {default})",
                           dict(type=t.label)),
        "username": Option(("--username",), "the user's name, as the host passes it "
                           "(default {default})", dict(type=t.label)),
        "straight_max": Option(("--straight-max",), "table maximum on one number; a corner takes "
                               "four times as much (default {default})", dict(type=t.money),
                               live=True),
        "live_runs": Option(("--live-runs",), "runs of the live strategy's model where its exact "
                            "solve is refused (default {default})",
                            dict(type=t.whole(1, 10**9, counts=True)),
                            show=lambda runs: f"{runs:,}"),
        "exact_memory": Option(("--exact-memory",), "memory in GB that the live strategy's exact "
                               "solve may hold; beyond it the Monte Carlo stands in (default "
                               "{default})", dict(type=t.gigabytes), show=seconds_shown),
        "betting_seconds": Option(("--betting-seconds",), "length of the betting window "
                                  "(default {default})", dict(type=t.seconds(5)),
                                  show=seconds_shown),
        "spin_seconds": Option(("--spin-seconds",), "time from the close of betting to the result "
                               "(default {default})", dict(type=t.seconds(2)), show=seconds_shown),
        "to": Option(("--to",), "recipient of the e-mail report (default {default})",
                     dict(type=t.address)),
        "data_dir": Option(("--data-dir",), "folder for records, plots, transcripts and the outbox "
                           "(default {default}; $ZELVANE_DATA_DIR sets it)",
                           env="ZELVANE_DATA_DIR"),
        "smtp_host": Option(("--smtp-host",), "SMTP server for the report (default "
                            "$ZELVANE_SMTP_HOST; none: the report goes to the outbox)",
                            env="ZELVANE_SMTP_HOST"),
        "smtp_port": Option(("--smtp-port",), "SMTP port (default $ZELVANE_SMTP_PORT, else 587, "
                            "465 or 25 by security)", dict(type=t.port),
                            env="ZELVANE_SMTP_PORT"),
        "smtp_user": Option(("--smtp-user",), "SMTP login (default $ZELVANE_SMTP_USER); the "
                            "password is read from $ZELVANE_SMTP_PASSWORD only",
                            env="ZELVANE_SMTP_USER"),
        "smtp_security": Option(("--smtp-security",), "starttls (when offered), ssl or none "
                                "(default starttls)", dict(choices=("starttls", "ssl", "none")),
                                env="ZELVANE_SMTP_SECURITY"),
        "realtime": Option(("--realtime",), "keep the real pauses instead of the virtual clock",
                           dict(action="store_true")),
        "no_graph": Option(("--no-graph",), "run without the live graph",
                           dict(action="store_true")),
        "no_window": Option(("--no-window",), "write the graph's PNG only, even when a display is "
                            "available", dict(action="store_true")),
        "echo": Option(("--echo",), "show the strategy's own output instead of one line per spin",
                       dict(action="store_true"), group="output"),
        "quiet": Option(("--quiet",), "no line per spin: a progress bar and the summary",
                        dict(action="store_true"), group="output"),
        "yes": Option(("--yes",), f"play a run that is expected to last more than "
                      f"{LONG_RUN_HOURS} hours at a real table, or whose length cannot be worked "
                      f"out before it is played", dict(action="store_true")),
        "spins": Option(("--spins",), "play the winning numbers of FILE, one 0 to 36 a line, "
                        "oldest first (blank lines and # comments left out), in place of the "
                        "seeded wheel: the first 20 are the table's board, and the run ends "
                        "when they run out", dict(type=t.recorded_spins, metavar="FILE")),
        "plot": Option(("--plot",), "also write a PNG of the chance of the goal against base unit, "
                       "the simulator run's exact chance and the live strategy's",
                       dict(metavar="FILE")),
        "by": Option(("--by",), "how the choices are sorted, best first: " + "; ".join(
            f"{name}, {criterion.says}" for name, criterion in CRITERIA.items())
            + " (default {default})", dict(choices=tuple(CRITERIA))),
        "odds_plot": Option(("--plot",), "also write a PNG of the live strategy's exact chance of "
                            "every goal up to the one set, and of its final balance's spread",
                            dict(metavar="FILE")),
        "advise_plot": Option(("--plot",), "also write a PNG of the chance of the goal against the "
                              "mean result a run, one point per choice", dict(metavar="FILE")),
        "runs": Option(("--runs",), "number of runs (default {default})",
                       dict(type=t.whole(1, 100000, counts=True))),
        "reconcile_plot": Option(("--plot",), "also write a PNG of how the runs ended and their "
                                 "mean result, beside the exact odds of their settings",
                                 dict(metavar="FILE")),
        "reconcile_data_dir": Option(("--data-dir",), "keep the runs' records here (default: a "
                                     "scratch folder)"),
        "json": Option(("--json",), "write the result as one JSON document on standard output, "
                       "and nothing else there (docs/json.md describes it)",
                       dict(action="store_true")),
        "dir": Option(("dir",), "folder with index.html and scripts.js", dict(metavar="DIR")),
    }


def field_defaults(settings: type[Any]) -> dict[str, Any]:
    """The settings class's default by field name (a field without one: none)."""
    defaults = {}
    for f in dataclasses.fields(settings):
        if f.default is not dataclasses.MISSING:
            defaults[f.name] = f.default
        elif f.default_factory is not dataclasses.MISSING:
            defaults[f.name] = f.default_factory()
    return defaults


def add_options(parser: argparse.ArgumentParser, settings: type[Any], renamed: Mapping[str, str],
                models_live: bool) -> argparse.ArgumentParser:
    """Adds an option for each field of the `settings` class, the option of
    that name unless `renamed` names another; `models_live`: the command
    models the live strategy, so its options say so. A default given as
    text (from the environment) is parsed as if typed."""
    defaults = field_defaults(settings)
    groups: dict[str, argparse._MutuallyExclusiveGroup] = {}
    for f in dataclasses.fields(settings):
        option = options()[renamed.get(f.name, f.name)]
        kwargs = dict(option.kwargs)
        default = (option.env and os.environ.get(option.env)) or defaults.get(f.name)
        text = option.help.format(default=option.show(default))
        if option.live and models_live:
            text = "live strategy: " + text
        target: argparse._ActionsContainer = parser
        if option.group:
            if option.group not in groups:
                groups[option.group] = parser.add_mutually_exclusive_group()
            target = groups[option.group]
        if option.flags[0].startswith("-"):
            kwargs["default"] = default
        target.add_argument(*option.flags, help=text, **kwargs)
    return parser


def settings_of(settings: type[Any], args: argparse.Namespace) -> Any:
    """The command's settings from the parsed namespace."""
    return settings(**{f.name: getattr(args, f.name) for f in dataclasses.fields(settings)})


class Store(argparse.Action):
    """argparse's plain store, also noting that the user gave the option, so
    that a message can tell a typed value from a default."""

    def __call__(self, parser: argparse.ArgumentParser, namespace: argparse.Namespace,
                 values: str | Sequence[Any] | None, option_string: str | None = None) -> None:
        setattr(namespace, self.dest, values)
        namespace.given = getattr(namespace, "given", frozenset()) | {self.dest}
