"""The live balance graph. It keeps the balance path the strategy hands it;
`run()` writes it as a PNG and, when a display is there and the session
allows it, shows it in a window until the user closes it."""
import os
import sys


def has_display():
    if sys.platform in ("win32", "darwin"):
        return True
    return bool(os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY"))


class BalanceGraph:
    def __init__(self, title, strategy, icon, start_balance, plot_path, show_window):
        self.title = title
        self.strategy = strategy
        self.icon = icon
        self.start_balance = start_balance
        self.plot_path = plot_path
        self.show_window = show_window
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
        figure, axes = pyplot.subplots(figsize=(9, 4.5), dpi=100)
        axes.plot(self.spins, self.balances, color="#1f6f4a", linewidth=1.4)
        axes.axhline(self.start_balance, color="#888888", linewidth=0.8, linestyle="--")
        axes.set_xlabel("spin")
        axes.set_ylabel("balance")
        axes.set_title(f"{self.title}: {self.strategy}")
        axes.grid(True, alpha=0.3)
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
