"""Recording stand-in for the host's live-graph module, used by the tests."""

calls = []


def reset():
    calls.clear()


class LiveGraph:
    def __init__(self, title, strategy, icon, balance):
        calls.append(("LiveGraph", (title, strategy, icon, balance)))

    def update_graph(self, strategy, spins, balances, stake):
        # Copies: the run goes on growing the lists it passes.
        calls.append(("update_graph", (strategy, list(spins), list(balances), stake)))

    def keep_alive(self):
        calls.append(("keep_alive", ()))

    def run(self):
        calls.append(("run", ()))
