"""Recording stand-in for the host's live-graph module, used by the tests."""

calls = []


def reset():
    calls.clear()


class LiveGraph:
    def __init__(self, *args):
        calls.append(("LiveGraph", args))

    def update_graph(self, *args):
        calls.append(("update_graph", tuple(list(a) if isinstance(a, list) else a for a in args)))

    def keep_alive(self):
        calls.append(("keep_alive", ()))

    def run(self):
        calls.append(("run", ()))
