"""The live strategy's figures for one choice of its settings, each from the
best method at hand: its chain solved exactly where that is within the
solver's memory limit, else the Monte Carlo of its money model; each says
which method gave it and why."""
from dataclasses import dataclass
from typing import Any, Self

from ..utils.progress import LONG, Progress
from . import live_odds, rules
from .intervals import EXACT, SAMPLED, Z95, Interval
from .stops import Figures, first_stop

# The ways a run ends, each a chance of LiveFigures; together they make 1.
ENDINGS = ("goal", "loss_floor", "table_limit", "tied")


def corner_maximum(straight_max: float) -> float:
    # As the table reports it: a whole amount as an int.
    value = rules.CORNER_MULTIPLE * straight_max
    return int(value) if float(value).is_integer() else value


@dataclass(frozen=True)
class Choice:
    """What the player sets for one live run."""
    base_unit: float
    bankroll: float
    goal: float
    max_loss: float
    starting_corners: int
    coverage: int
    corner_maximum: float

    @classmethod
    def of(cls, args: Any, base_unit: float | None = None,
           starting_corners: int | None = None, coverage: int | None = None) -> Self:
        """The choice that a command's settings name, with any of three changed."""
        return cls(args.base_unit if base_unit is None else base_unit, args.bankroll, args.goal,
                   args.max_loss, starting_corners or args.starting_corners,
                   coverage or args.coverage, corner_maximum(args.straight_max))

    def model_args(self) -> tuple[float, float, float, float, int, int, float]:
        return (self.base_unit, self.bankroll, self.goal, self.max_loss, self.starting_corners,
                self.coverage, self.corner_maximum)

    def cannot_start(self) -> str | None:
        """The stop that ends the run before its first spin, or None."""
        figures = Figures(bankroll=self.bankroll, goal=self.goal, max_loss=self.max_loss,
                          balance=round(self.bankroll, 2),
                          stake=rules.first_stake(self.starting_corners, self.base_unit),
                          corner_max=self.corner_maximum)
        stop = first_stop(figures)
        return stop.why(figures, "first") if stop else None


@dataclass(frozen=True)
class LiveFigures:
    choice: Choice
    method: str              # EXACT or SAMPLED
    why: str | None          # what refused the exact solve, for SAMPLED; else None
    goal: Interval           # chances of each end; exact ones are their own interval
    loss_floor: Interval
    table_limit: Interval
    tied: Interval           # stopped at the floor with the balance it started with
    spins: Interval          # mean spins a run
    spins_sd: float
    profit: Interval         # mean result a run: final balance less the starting one
    profit_sd: float
    runs: int | None = None  # sampled runs, for SAMPLED
    seed: int | None = None
    states: int | None = None  # the chain's states, for EXACT

    @property
    def exact(self) -> bool:
        return self.method == EXACT

    @property
    def cannot_start(self) -> str | None:
        """The stop that ends the run before its first spin, or None."""
        return self.choice.cannot_start()

    def endings(self) -> tuple[Interval, ...]:
        """The chance of each way a run ends, in the order of ENDINGS."""
        return tuple(getattr(self, name) for name in ENDINGS)

    @property
    def per_spin(self) -> float:
        """The mean result a spin: a run's mean result over its mean spins."""
        return self.profit.value / self.spins.value if self.spins.value else 0.0


def point(value: float) -> Interval:
    return Interval(value, value, value)


def from_exact(choice: Choice, odds: live_odds.ExactLiveOdds) -> LiveFigures:
    return LiveFigures(choice, EXACT, None, point(odds.goal), point(odds.loss_floor),
                       point(odds.table_limit), point(odds.tied), point(odds.spins_mean),
                       odds.spins_sd, point(odds.profit_mean), odds.profit_sd,
                       states=odds.states)


def spread(mean: Interval, runs: int) -> float:
    """One run's standard deviation, back from the 95 % interval of the mean."""
    return (mean.high - mean.value) / Z95 * runs ** 0.5


def from_sample(choice: Choice, odds: live_odds.LiveOdds, why: str, seed: int) -> LiveFigures:
    return LiveFigures(choice, SAMPLED, why, odds.goal, odds.loss_floor, odds.table_limit,
                       odds.tied, odds.spins, spread(odds.spins, odds.runs), odds.profit,
                       spread(odds.profit, odds.runs), runs=odds.runs, seed=seed)


def memory_bytes(gigabytes: float | None) -> int | None:
    return None if gigabytes is None else max(1, int(gigabytes * 2**30))


def refused_words(error: ValueError) -> str:
    """Why a choice is not exact; the memory limit's refusal says how to raise it."""
    if isinstance(error, live_odds.load().ExactTooLarge):
        return f"{error}; --exact-memory raises it"
    return str(error)


def exact_figures(choices: list[Choice], memory_gb: float | None = None,
                  spread: bool = True) -> list[LiveFigures | str]:
    """Each choice's exact figures, or for one beyond the solver the reason
    it gave (a text), every choice on one pool of every core; spread=False
    leaves out the spins' standard deviation where no one shows it."""
    answers = live_odds.exact_live_odds_many([c.model_args() for c in choices],
                                             memory_bytes(memory_gb), spread=spread)
    return [refused_words(a) if isinstance(a, ValueError) else from_exact(c, a)
            for c, a in zip(choices, answers)]


def sampled_figures(choices: list[Choice], whys: list[str], runs: int, seed: int,
                    progress: Progress | None = None) -> list[LiveFigures]:
    """The Monte Carlo's figures of each choice, `whys` saying why each is
    not exact; every choice's runs on one pool."""
    odds = live_odds.live_odds_many([c.model_args() for c in choices], runs, seed, progress)
    return [from_sample(c, o, why, seed) for c, o, why in zip(choices, odds, whys)]


def figures_of(choices: list[Choice], runs: int, seed: int, memory_gb: float | None = None,
               spread: bool = True) -> list[LiveFigures]:
    """Each choice's figures: exact where the solver takes it within
    `memory_gb`, else `runs` of the Monte Carlo (seed `seed`), with a
    progress bar."""
    figures = exact_figures(choices, memory_gb, spread)
    refused = [i for i, f in enumerate(figures) if isinstance(f, str)]
    if refused:
        with Progress("live model runs", runs * len(refused), announce_over=LONG) as progress:
            sampled = sampled_figures([choices[i] for i in refused],
                                      [str(figures[i]) for i in refused], runs, seed, progress)
        for i, one in zip(refused, sampled):
            figures[i] = one
    return [f for f in figures if not isinstance(f, str)]
