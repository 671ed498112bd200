"""The live balance graph. It keeps the balance path the strategy hands it;
`run()` writes it as a PNG and, when a display is there and the session
allows it, shows it in a window until the user closes it. With the run's
notes it also shows the goal and the loss floor, the hits, the level of
each spin, and the seed, settings and outcome in its title."""
import os
import sys
from dataclasses import dataclass, field

# Line styles by what a level line stands for.
LINE_STYLES = {
    "goal": {"color": "#2f7d32", "linestyle": "--"},
    "start": {"color": "#888888", "linestyle": ":"},
    "floor": {"color": "#c62828", "linestyle": "--"},
}
PATH_COLOR = "#1f4e79"
HIT_COLOR = "#2f7d32"


def has_display():
    if sys.platform in ("win32", "darwin"):
        return True
    return bool(os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY"))


@dataclass
class PlotNotes:
    title: str                                   # the run's seed and settings
    outcome: str = None                          # how it ended, once it has
    lines: list = field(default_factory=list)    # (balance, label, kind of LINE_STYLES)
    hits: list = field(default_factory=list)     # (spin, balance after it)
    levels: list = field(default_factory=list)   # (spin, level it was bet at)


def money_formatter():
    """Tick labels as amounts, with thousands separators and never an offset:
    at a balance of 1e9 the axis still reads 1,000,000,000."""
    from matplotlib import ticker

    class Money(ticker.Formatter):
        ticks = ()

        def set_locs(self, locs):
            super().set_locs(locs)
            self.ticks = tuple(locs)

        def __call__(self, value, pos=None):
            # Cents only when some tick needs them.
            whole = all(float(tick).is_integer() for tick in self.ticks)
            return f"{value:,.0f}" if whole else f"{value:,.2f}"

    return Money()


class BalanceGraph:
    def __init__(self, title, strategy, icon, start_balance, plot_path, show_window,
                 notes=None):
        self.title = title
        self.strategy = strategy
        self.icon = icon
        self.start_balance = start_balance
        self.plot_path = plot_path
        self.show_window = show_window
        self.notes = notes or (lambda: None)
        self.spins = [0]
        self.balances = [start_balance]
        self.stake = 0
        self.updates = 0
        self.written = None

    def update(self, strategy, spins, balances, stake):
        if len(spins) != len(balances):
            raise ValueError("spins and balances must be of equal length")
        self.strategy = strategy
        self.spins = list(spins)
        self.balances = list(balances)
        self.stake = stake
        self.updates += 1

    def _figure(self, pyplot):
        notes = self.notes()
        with_levels = bool(notes and notes.levels)
        if with_levels:
            figure, (axes, level_axes) = pyplot.subplots(
                2, 1, figsize=(10, 6), dpi=100, sharex=True,
                gridspec_kw={"height_ratios": (3, 1)})
        else:
            figure, axes = pyplot.subplots(figsize=(10, 5), dpi=100)
        axes.plot(self.spins, self.balances, color=PATH_COLOR, linewidth=1.4, label="balance")
        if notes is None:
            axes.axhline(self.start_balance, **LINE_STYLES["start"], linewidth=0.8)
            axes.set_title(f"{self.title}: {self.strategy}")
        else:
            for value, label, kind in notes.lines:
                axes.axhline(value, **LINE_STYLES[kind], linewidth=1.0, label=label)
            if notes.hits:
                spins, balances = zip(*notes.hits)
                axes.scatter(spins, balances, s=18, color=HIT_COLOR, zorder=3,
                             label=f"hit ({len(notes.hits):,})")
            axes.legend(loc="best", fontsize=8, framealpha=0.85)
            title = notes.title if notes.outcome is None else f"{notes.title}\n{notes.outcome}"
            axes.set_title(title, fontsize=9)
        axes.yaxis.set_major_formatter(money_formatter())
        axes.set_ylabel("balance")
        axes.grid(True, alpha=0.3)
        if with_levels:
            spins, levels = zip(*notes.levels)
            level_axes.step(spins, levels, where="mid", color="#6a1b9a", linewidth=1.0)
            level_axes.set_ylabel("level")
            level_axes.set_ylim(0.5, max(levels) + 0.5)
            level_axes.yaxis.get_major_locator().set_params(integer=True)
            level_axes.grid(True, alpha=0.3)
            level_axes.set_xlabel("spin")
        else:
            axes.set_xlabel("spin")
        figure.tight_layout()
        return figure

    def run(self):
        import matplotlib
        window = self.show_window and has_display()
        if not window:
            matplotlib.use("Agg")
        from matplotlib import pyplot
        figure = self._figure(pyplot)
        os.makedirs(os.path.dirname(self.plot_path) or ".", exist_ok=True)
        figure.savefig(self.plot_path)
        self.written = self.plot_path
        print(f"Balance graph written to {self.plot_path}")
        if window:
            try:
                pyplot.show()
            except Exception as error:  # no usable GUI toolkit: the PNG is there
                print(f"Could not open the graph window ({error})")
        pyplot.close(figure)
