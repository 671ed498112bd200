"""The host's main module, as the strategy module imports it: every call
goes to the open table of the host stand-in (zelvane_host)."""
from zelvane_host.services.operations import forwarders
from zelvane_host.services.session import format_time  # noqa: F401  (a host operation)

globals().update(forwarders(__name__))
