"""The live run's money rules that its two plain-Python transcriptions
(tests/support/live/reference.py, on the table, and tests/support/host/live_money.py,
on spin ranks) share word for word: the stake after a miss, the loop's
tests before a pass and the end of the run."""


def after_miss(level, bet_amount, base_unit, ending_splits):
    """The next level and its stake, not yet rounded, after a spin that missed."""
    level += 1
    if level <= 6:
        bet_amount += round(bet_amount / (level - 1), 2)
    elif level == 7:
        if round(bet_amount / (6 * base_unit), 2) % 2 != 0:
            bet_amount += round(6 * base_unit, 2)
            bet_amount = round(bet_amount, 2)
        bet_amount += round(bet_amount / 12, 2)
    elif level == 8:
        if ending_splits in (28, 30):
            bet_amount += round(bet_amount / 13, 2)
    elif level == 9:
        if ending_splits == 30:
            bet_amount += round(bet_amount / 14, 2)
    return level, bet_amount


def first_stop(balance, initial_balance, goal, max_loss, bet_amount, corner_maximum):
    """The index of the first of the loop's tests before a pass that fails
    (the loss floor, the goal, the table limit), None while all hold; each
    is asked only when those before it held, so `corner_maximum()` is asked
    as the run asks its host."""
    if not balance >= (initial_balance - max_loss) + round(bet_amount, 2):
        return 0
    if not balance < initial_balance + goal:
        return 1
    if not round(bet_amount / 6, 2) <= corner_maximum():
        return 2
    return None


def outcome(balance, initial_balance, goal, max_loss, bet_amount, corner_maximum):
    """How the run ended; `corner_maximum()` is asked only when the
    outcome turns on it, as the run asks its host."""
    if balance >= initial_balance + goal:
        return "Won"
    if (balance < (initial_balance - max_loss) + round(bet_amount, 2)
            and balance != initial_balance):
        return "Lost"
    if round(bet_amount / 6, 2) > corner_maximum():
        return "Table Limit"
    return "Tied"
