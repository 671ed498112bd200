"""The host's live-graph module, as the strategy module imports it."""
from zelvane_host.services.session import current


class LiveGraph:
    def __init__(self, title, strategy, icon, start_balance):
        self._graph = current().live_graph(title, strategy, icon, start_balance)

    def update_graph(self, strategy, spins, balances, stake):
        self._graph.update(strategy, spins, balances, stake)

    def keep_alive(self):
        pass  # the graph has no window to serve until run()

    def run(self):
        self._graph.run()
