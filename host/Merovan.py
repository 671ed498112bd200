"""The host's main module, as the strategy module imports it: every call
goes to the open table of the host stand-in (zelvane_host)."""
from zelvane_host.services.session import current
from zelvane_host.services.session import format_time  # noqa: F401  (a host operation)


def is_light(casino, table):
    return current().is_light(casino, table)


def mute(casino, table):
    return current().mute(casino, table)


def speak_message():
    return current().speak_message()


def max_bets(casino, table):
    return current().max_bets(casino, table)


def can_I_bet(casino, table):
    return current().can_I_bet(casino, table)


def bet_time_closed(casino, table):
    return current().bet_time_closed(casino, table)


def result_check(casino, table, i):
    return current().result_check(casino, table, i)


def find_best_combination(casino, table, currency, amount, version):
    return current().find_best_combination(casino, table, currency, amount, version)


def click_at_base_unit(casino, table, currency, chip, balance, initial_balance, version):
    return current().click_at_base_unit(casino, table, currency, chip, balance,
                                        initial_balance, version)


def click_on_square(casino, table, smallest):
    return current().click_on_square(casino, table, smallest)


def click_on_cheval(casino, table, first, second):
    return current().click_on_cheval(casino, table, first, second)


def click_at_repeat(casino, table, initial_balance, version):
    return current().click_at_repeat(casino, table, initial_balance, version)


def click_at_double(casino, table, initial_balance, version):
    return current().click_at_double(casino, table, initial_balance, version)


def optimize_bet_placement(casino, table, currency, count, total, version):
    return current().optimize_bet_placement(casino, table, currency, count, total, version)


def get_base_units(casino, table, currency):
    return current().get_base_units(casino, table, currency)


def save_balance(values):
    return current().save_balance(values)


def save_data(record):
    return current().save_data(record)


def send_email(casino, table, to_addr, result, currency, base_unit, initial_balance, balance,
               goal, total_time, strategy, *, from_addr):
    return current().send_email(casino, table, to_addr, result, currency, base_unit,
                                initial_balance, balance, goal, total_time, strategy, from_addr)
