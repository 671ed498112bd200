"""A local port for the tests' own mail servers."""
import socket


def free_port():
    """A port on 127.0.0.1 that no one listens on now."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]
