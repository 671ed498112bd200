"""What each command is run with: its settings, whose fields are its options
in the order its help lists them, and every option's default, written once
here for all the commands that take it; those of the table, the table's."""
from dataclasses import dataclass
from typing import Protocol

from .table.table import TableSettings
from .table.wheels import RecordedSpins


class Money(Protocol):
    """The money settings that every command modelling a run takes."""
    @property
    def bankroll(self) -> float: ...
    @property
    def goal(self) -> float: ...
    @property
    def max_loss(self) -> float: ...


class LiveChoice(Money, Protocol):
    """The settings of one live run as the commands that model it take them."""
    @property
    def base_unit(self) -> float: ...
    @property
    def starting_corners(self) -> int: ...
    @property
    def coverage(self) -> int: ...
    @property
    def straight_max(self) -> float: ...


SEED = 7
BANKROLL: float = 200
GOAL: float = 50
MAX_LOSS: float = 100
BASE_UNIT: float = 1
STARTING_CORNERS = 1
COVERAGE = 30
STRAIGHT_MAX: float = 100
CASINO = TableSettings.casino
TABLE = TableSettings.table
CURRENCY = TableSettings.currency
USERNAME = "player"
# Runs of the live model where its exact solve is refused; `odds`, whose
# table is read closely, samples more.
LIVE_RUNS = 10**5
ODDS_LIVE_RUNS = 10**6
# Memory the exact solves may hold, in GB, unless the player says otherwise.
EXACT_MEMORY_GB: float = 1


@dataclass(frozen=True)
class PlaySettings:
    seed: int = SEED
    bankroll: float = BANKROLL
    goal: float = GOAL
    max_loss: float = MAX_LOSS
    base_unit: float = BASE_UNIT
    starting_corners: int = STARTING_CORNERS
    coverage: int = COVERAGE
    casino: str = CASINO
    table: str = TABLE
    currency: str = CURRENCY
    straight_max: float = STRAIGHT_MAX
    betting_seconds: float = TableSettings.betting_seconds
    spin_seconds: float = TableSettings.spin_seconds
    to: str = "player@example.com"
    data_dir: str = "zelvane-data"
    smtp_host: str | None = None
    smtp_port: int | None = None
    smtp_user: str | None = None
    smtp_security: str = "starttls"
    realtime: bool = False
    no_graph: bool = False
    no_window: bool = False
    echo: bool = False
    quiet: bool = False
    yes: bool = False
    spins: RecordedSpins | None = None   # a recorded history in place of the seeded wheel


@dataclass(frozen=True)
class EstimateSettings:
    seed: int = SEED
    base_unit: float = BASE_UNIT
    bankroll: float = BANKROLL
    goal: float = GOAL
    max_loss: float = MAX_LOSS
    starting_corners: int = STARTING_CORNERS
    coverage: int = COVERAGE
    straight_max: float = STRAIGHT_MAX
    live_runs: int = LIVE_RUNS
    exact_memory: float = EXACT_MEMORY_GB
    username: str = USERNAME
    json: bool = False


@dataclass(frozen=True)
class OddsSettings(EstimateSettings):
    live_runs: int = ODDS_LIVE_RUNS
    plot: str | None = None


@dataclass(frozen=True)
class BestUnitSettings:
    seed: int = SEED
    bankroll: float = BANKROLL
    goal: float = GOAL
    max_loss: float = MAX_LOSS
    casino: str = CASINO
    table: str = TABLE
    currency: str = CURRENCY
    username: str = USERNAME
    starting_corners: int = STARTING_CORNERS
    coverage: int = COVERAGE
    straight_max: float = STRAIGHT_MAX
    live_runs: int = LIVE_RUNS
    exact_memory: float = EXACT_MEMORY_GB
    plot: str | None = None
    json: bool = False


@dataclass(frozen=True)
class AdviseSettings:
    seed: int = SEED
    bankroll: float = BANKROLL
    goal: float = GOAL
    max_loss: float = MAX_LOSS
    straight_max: float = STRAIGHT_MAX
    by: str = "goal"
    live_runs: int = LIVE_RUNS
    exact_memory: float = EXACT_MEMORY_GB
    plot: str | None = None
    json: bool = False


@dataclass(frozen=True)
class ReconcileSettings:
    runs: int = 200
    data_dir: str | None = None   # None: a scratch folder
    plot: str | None = None       # a PNG of the runs' results beside the exact odds
    json: bool = False


@dataclass(frozen=True)
class InstallSettings:
    dir: str
