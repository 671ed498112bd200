"""The live balance graph. It keeps the balance path the strategy hands it;
`run()` writes it as a PNG and, when a display is there and the session
allows it, keeps it to be shown in a window once the command has told the
run (`show_windows`). With the run's notes it also shows the target balance
and the loss floor, the hits, the positions covered at each spin, the
table's balance wherever it is not the strategy's, and the seed, settings
and outcome in its title. A long run is drawn thinned: its path through
every bucket's extremes, its hit markers evenly sampled, its balance axis
fitted to the path."""
import itertools
import os
import textwrap
from collections.abc import Callable, Sequence
from dataclasses import dataclass, field
from types import ModuleType
from typing import Any, TextIO

from ..utils import plotting
from ..utils.paths import shown
from ..utils.thinning import Thinned

# Line styles by what a level line stands for.
LINE_STYLES = {
    "goal": {"color": "#2f7d32", "linestyle": "--"},
    "start": {"color": "#888888", "linestyle": ":"},
    "floor": {"color": "#c62828", "linestyle": "--"},
}
PATH_COLOR = "#1f4e79"
TABLE_COLOR = "#e65100"
HIT_COLOR = "#2f7d32"
LEVEL_COLOR = "#6a1b9a"
PATH_BUCKETS = 2000     # a path is drawn through at most four points per bucket
FEW_HITS = 200          # more hits than this get small, light markers
TITLE_WIDTH = 110       # characters per title line at its size on a 10-inch figure
# Lines (goal, floor) further from the path than this many times its own
# span are left off the axis, so that the path is not flattened by them.
LINE_REACH = 2.0


@dataclass
class PlotNotes:
    title: str                                   # the run's seed and settings
    outcome: str | None = None                   # how it ended, once it has
    # (balance, label, kind of LINE_STYLES)
    lines: list[tuple[float, str, str]] = field(default_factory=list)
    # (spin, balance after it), maybe a sample
    hits: list[tuple[int, float]] = field(default_factory=list)
    hit_count: int | None = None                 # hits in all (None: as many as listed)
    # (spin, positions covered[, flag])
    positions: list[tuple[Any, ...]] = field(default_factory=list)
    most_positions: int | None = None            # the most a spin can cover
    # (spin, table's balance, differs) or empty
    table: list[tuple[float, float, bool]] = field(default_factory=list)


def fitted_range(values: Sequence[float], lines: Sequence[float]) -> tuple[float, float]:
    """The balance axis: the path's own range, widened to the lines that lie
    within LINE_REACH spans of it, with a margin."""
    low, high = min(values), max(values)
    span = max(high - low, abs(high) * 1e-6, 1.0)
    reach = (low - LINE_REACH * span, high + LINE_REACH * span)
    near = [v for v in lines if reach[0] <= v <= reach[1]]
    low, high = min([low, *near]), max([high, *near])
    margin = 0.06 * max(high - low, span)
    return low - margin, high + margin


def spin_axis(axes: Any) -> None:
    """Whole spins, with thousands separators: 250,000."""
    from matplotlib import ticker
    axes.xaxis.get_major_locator().set_params(integer=True)
    axes.xaxis.set_major_formatter(ticker.FuncFormatter(lambda value, pos: f"{value:,.0f}"))


def money_formatter() -> Any:
    """Tick labels as amounts, with thousands separators and never an offset:
    at a balance of 1e9 the axis still reads 1,000,000,000."""
    from matplotlib import ticker

    class Money(ticker.Formatter):
        ticks: tuple[float, ...] = ()

        def set_locs(self, locs: list[float]) -> None:
            super().set_locs(locs)
            self.ticks = tuple(locs)

        def __call__(self, value: float, pos: int | None = None) -> str:
            # Cents only when some tick needs them.
            whole = all(float(tick).is_integer() for tick in self.ticks)
            return f"{value:,.0f}" if whole else f"{value:,.2f}"

    return Money()


class BalanceGraph:
    def __init__(self, title: str, strategy: str, icon: str, start_balance: float,
                 plot_path: str, show_window: bool,
                 notes: Callable[[], PlotNotes | None] | None = None) -> None:
        self.title = title
        self.strategy = strategy
        self.icon = icon
        self.start_balance = start_balance
        self.plot_path = plot_path
        self.show_window = show_window
        self.notes: Callable[[], PlotNotes | None] = notes or (lambda: None)
        self._spins: Sequence[int] = [0]
        self._balances: Sequence[float] = [start_balance]
        self._length = 1
        self.stake: float = 0
        self.updates = 0
        self.written: str | None = None
        self.window: Any = None      # the figure run() keeps for show_windows

    def update(self, strategy: str, spins: Sequence[int], balances: Sequence[float],
               stake: float) -> None:
        if len(spins) != len(balances):
            raise ValueError("spins and balances must be of equal length")
        # The strategy hands its whole lists at every spin, growing by one
        # point each time: they are kept by reference with the length handed,
        # not copied, so that a long run costs neither time nor memory here.
        self.strategy = strategy
        self._spins, self._balances, self._length = spins, balances, len(spins)
        self.stake = stake
        self.updates += 1

    @property
    def spins(self) -> list[int]:
        return list(itertools.islice(self._spins, self._length))

    @property
    def balances(self) -> list[float]:
        return list(itertools.islice(self._balances, self._length))

    def path(self) -> list[tuple[float, float, bool]]:
        """The balance path thinned for drawing: [(spin, balance, False), ...]."""
        thinned = Thinned(PATH_BUCKETS)
        for spin, balance in zip(itertools.islice(self._spins, self._length),
                                 itertools.islice(self._balances, self._length)):
            thinned.add(spin, float(balance))
        return thinned.points()

    def _figure(self, pyplot: ModuleType) -> Any:
        notes = self.notes()
        with_positions = bool(notes and notes.positions)
        if with_positions:
            figure, (axes, level_axes) = pyplot.subplots(
                2, 1, figsize=(10, 6.4), dpi=100, sharex=True,
                gridspec_kw={"height_ratios": (3, 1)})
        else:
            figure, axes = pyplot.subplots(figsize=(10, 5), dpi=100)
        path = self.path()
        xs, ys = [p[0] for p in path], [p[1] for p in path]
        axes.plot(xs, ys, color=PATH_COLOR, linewidth=1.2,
                  label="balance, strategy's books" if notes and notes.table else "balance")
        if notes is None:
            axes.axhline(self.start_balance, **LINE_STYLES["start"], linewidth=0.8)
            axes.set_title(f"{self.title}: {self.strategy}")
        else:
            self._notes(axes, notes, ys)
        axes.yaxis.set_major_formatter(money_formatter())
        axes.set_ylabel("balance")
        axes.grid(True, alpha=0.3)
        if with_positions and notes is not None:
            self._positions(level_axes, notes)
        else:
            axes.set_xlabel("spin")
            spin_axis(axes)
        figure.tight_layout()
        return figure

    def _notes(self, axes: Any, notes: PlotNotes, ys: list[float]) -> None:
        table = notes.table
        if table:
            # Only where the two books part: elsewhere the line would hide
            # under the strategy's.
            visible = [flag or (i and table[i - 1][2]) or (i + 1 < len(table) and table[i + 1][2])
                       for i, (_, _, flag) in enumerate(table)]
            axes.plot([p[0] for p in table],
                      [p[1] if keep else float("nan") for p, keep in zip(table, visible)],
                      color=TABLE_COLOR, linewidth=1.2, linestyle="-",
                      label="balance, table's ledger")
        low, high = fitted_range(ys + [p[1] for p in table],
                                 [value for value, _, _ in notes.lines])
        for value, label, kind in notes.lines:
            where = " (above)" if value > high else " (below)" if value < low else ""
            axes.axhline(value, **LINE_STYLES[kind], linewidth=1.0, label=label + where)
        axes.set_ylim(low, high)
        if notes.hits:
            count = notes.hit_count if notes.hit_count is not None else len(notes.hits)
            spins, balances = zip(*notes.hits)
            many = len(notes.hits) > FEW_HITS
            label = f"hit ({count:,})"
            if len(notes.hits) < count:
                label = f"hit ({count:,}; {len(notes.hits):,} marked, evenly spread)"
            # Many markers go small and under the path, so that it stays readable.
            axes.scatter(spins, balances, s=6 if many else 18, color=HIT_COLOR,
                         zorder=1.5 if many else 3, alpha=0.5 if many else 1.0, linewidths=0,
                         label=label)
        axes.legend(loc="best", fontsize=8, framealpha=0.85)
        parts = [notes.title] + ([notes.outcome] if notes.outcome else [])
        axes.set_title("\n".join(textwrap.fill(line, TITLE_WIDTH)
                                 for part in parts for line in part.split("\n")), fontsize=9)

    def _positions(self, axes: Any, notes: PlotNotes) -> None:
        spins = [p[0] for p in notes.positions]
        covered = [p[1] for p in notes.positions]
        axes.step(spins, covered, where="mid", color=LEVEL_COLOR, linewidth=1.0)
        top = notes.most_positions or max(covered)
        axes.set_ylim(0.5, top + 0.5)
        axes.set_yticks(range(1, top + 1, 1 if top <= 9 else 2))
        axes.set_ylabel("positions\ncovered", fontsize=9)
        axes.grid(True, alpha=0.3)
        axes.set_xlabel("spin")
        spin_axis(axes)

    @property
    def window_title(self) -> str:
        run = os.path.splitext(os.path.basename(self.plot_path))[0]
        return f"{self.strategy} balance graph, run {run}: close this window to finish"

    def run(self) -> None:
        """Writes the PNG. A window is not shown here, where it would hold
        the strategy's call and with it the run's summary: the figure is
        kept for show_windows, which the command calls once it has told
        the run."""
        window = self.show_window and plotting.has_display()
        pyplot = plotting.pyplot(window)
        figure = self._figure(pyplot)
        self.written = plotting.save(figure, self.plot_path)
        print(f"Balance graph written to {shown(self.plot_path)}")
        if window and figure.canvas.manager is not None:
            figure.canvas.manager.set_window_title(self.window_title)
            self.window = figure
        else:
            pyplot.close(figure)


def show_windows(graphs: Sequence[BalanceGraph], out: TextIO) -> None:
    """Shows the kept graph windows, after the run has been told in full,
    and waits until they are closed."""
    figures = [g.window for g in graphs if g.window is not None]
    if not figures:
        return
    pyplot = plotting.pyplot(window=True)
    print(f"The balance graph is open in its window ({graphs[-1].window_title}); the run is "
          f"over and its files are written.", file=out, flush=True)
    try:
        pyplot.show()
    except Exception as error:  # no usable GUI toolkit: the PNG is there
        print(f"Could not open the graph window ({error}); the plot is in its PNG.", file=out,
              flush=True)
    finally:
        for g in graphs:
            if g.window is not None:
                pyplot.close(g.window)
                g.window = None
