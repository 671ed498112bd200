"""The host's operations, as the strategy calls them: one list of names. Each
is a method of the session with the operation's own signature, and the
`Merovan` module forwards a call of that name to the current session."""
import functools
import inspect
from collections.abc import Callable
from typing import Any

from .session import HostSession, current

# The strategy looks each one up by name at the time of its call.
OPERATIONS = (
    "is_light", "mute", "speak_message", "max_bets", "can_I_bet", "bet_time_closed",
    "result_check", "find_best_combination", "click_at_base_unit", "click_on_square",
    "click_on_cheval", "click_at_repeat", "click_at_double", "optimize_bet_placement",
    "get_base_units", "save_balance", "save_data", "send_email",
)


def forwarder(name: str) -> Callable[..., Any]:
    """A module-level function `name` with the session method's signature
    (less self) that calls that method of the session open at call time."""
    method = getattr(HostSession, name)

    @functools.wraps(method)
    def forward(*args: Any, **kwargs: Any) -> Any:
        return getattr(current(), name)(*args, **kwargs)

    parameters = list(inspect.signature(method).parameters.values())[1:]
    forward.__signature__ = inspect.Signature(parameters)  # type: ignore[attr-defined]
    forward.__qualname__ = name
    del forward.__wrapped__
    return forward


def forwarders(module_name: str) -> dict[str, Callable[..., Any]]:
    """Every operation's forwarder by name, as `module_name`'s own."""
    made = {name: forwarder(name) for name in OPERATIONS}
    for function in made.values():
        function.__module__ = module_name
    return made
