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


def _op(name):
    def operation(*args, **kwargs):
        calls.append((name, args, kwargs))
        answer = answers.get(name)
        return answer(*args, **kwargs) if callable(answer) else answer

    operation.__name__ = name
    return operation


for _name in (
    "is_light", "mute", "speak_message", "max_bets", "can_I_bet", "bet_time_closed",
    "result_check", "find_best_combination", "click_at_base_unit", "click_on_square",
    "click_on_cheval", "click_at_repeat", "click_at_double", "optimize_bet_placement",
    "get_base_units", "format_time", "save_balance", "save_data", "send_email",
):
    globals()[_name] = _op(_name)
del _name
