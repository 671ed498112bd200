"""Recording stand-in for the host's main module, used by the tests.

Every operation appends ``(name, args, kwargs)`` to ``calls`` and answers from
``answers`` (a value, or a callable given the arguments), so that a test can
script a table and then read back exactly what the strategy asked for.
"""

calls = []
answers = {}


def reset():
    calls.clear()
    answers.clear()


# Each operation with the number of positional arguments the strategy passes
# and the keywords it must give; a call that differs fails like a real one.
OPERATIONS = {
    "is_light": 2, "mute": 2, "speak_message": 0, "max_bets": 2, "can_I_bet": 2,
    "bet_time_closed": 2, "result_check": 3, "find_best_combination": 5,
    "click_at_base_unit": 7, "click_on_square": 3, "click_on_cheval": 4, "click_at_repeat": 4,
    "click_at_double": 4, "optimize_bet_placement": 6, "get_base_units": 3, "format_time": 1,
    "save_balance": 1, "save_data": 1, "send_email": 11,
}
KEYWORDS = {"send_email": {"from_addr"}}


def _op(name):
    arity = OPERATIONS[name]
    keywords = KEYWORDS.get(name, set())

    def operation(*args, **kwargs):
        if len(args) != arity or set(kwargs) != keywords:
            raise TypeError(f"{name}() takes {arity} positional arguments"
                            f"{' and ' + ', '.join(sorted(keywords)) if keywords else ''};"
                            f" got {len(args)} and {sorted(kwargs)}")
        calls.append((name, args, kwargs))
        answer = answers.get(name)
        return answer(*args, **kwargs) if callable(answer) else answer

    operation.__name__ = name
    return operation


for _name in OPERATIONS:
    globals()[_name] = _op(_name)
del _name
