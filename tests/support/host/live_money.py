"""Plain-Python transcription of the live run's money rules on spin ranks:
the settlement, progression and stop rules of tests/support/live/reference.py
(with its mends), the chips' positions left out; the rules both write alike
are in tests/support/live/rules.py. A rank below the covered count is a hit,
on a corner while it is below the corners' numbers. The oracle of the native
model's runs and of its exact chain (live_chain.py), and its benchmark's
baseline.

A run's state is (balance, last_balance, level, bet_amount)."""
from support.live.rules import after_miss, first_stop, outcome


def covered(level, coverage):
    """(corner numbers, all numbers covered) at a level."""
    corners = min(level, 6)
    splits = 0 if level <= 6 else min(level - 6, (coverage - 24) // 2)
    return 4 * corners, 4 * corners + 2 * splits


def begin(base_unit, initial_balance, goal, max_loss, starting_corners):
    """The run's rounded amounts (initial_balance, goal, max_loss) and its
    first state."""
    initial_balance = round(initial_balance, 2)
    money = (initial_balance, round(goal, 2), round(max_loss, 2))
    return money, (initial_balance, initial_balance, starting_corners,
                   round(starting_corners * base_unit, 2))


def plays(money, state, corner_maximum):
    """The loop's test before a pass."""
    balance, _, _, bet_amount = state
    return first_stop(balance, *money, bet_amount, lambda: corner_maximum) is None


def spin(base_unit, starting_corners, ending_splits, state, rank):
    """The state after one settled spin at `rank`."""
    balance, last_balance, level, bet_amount = state
    balance = round(balance - round(bet_amount, 2), 2)
    on_corners, numbers = covered(level, ending_splits)
    if rank < numbers:
        if level <= 6:
            balance += 9 * round(bet_amount / level, 2)
        else:
            d = 12 + (numbers - on_corners) // 2
            if rank < on_corners:
                balance += 9 * round(2.0 * bet_amount / d, 2)
            else:
                balance += 18 * round(1.0 * bet_amount / d, 2)
        balance = round(balance, 2)
        if balance >= round(last_balance, 2):
            last_balance = round(balance, 2)
            level = starting_corners
            bet_amount = round(starting_corners * base_unit, 2)
        elif level <= 6:
            bet_amount += round(level * base_unit, 2)
        else:
            splits = float((numbers - on_corners) // 2)
            bet_amount += round(12 * base_unit + splits * base_unit, 2)
    else:
        level, bet_amount = after_miss(level, bet_amount, base_unit, ending_splits)
    return balance, last_balance, level, round(bet_amount, 2)


def ended(money, state, corner_maximum):
    """How a run that stopped in `state` ended."""
    balance, _, _, bet_amount = state
    return outcome(balance, *money, bet_amount, lambda: corner_maximum)


def run(base_unit, initial_balance, goal, max_loss, starting_corners, ending_splits,
        corner_maximum, next_rank):
    """One run: (outcome, spins, final balance)."""
    money, state = begin(base_unit, initial_balance, goal, max_loss, starting_corners)
    spins = 0
    while plays(money, state, corner_maximum):
        state = spin(base_unit, starting_corners, ending_splits, state, next_rank())
        spins += 1
    return ended(money, state, corner_maximum), spins, state[0]
