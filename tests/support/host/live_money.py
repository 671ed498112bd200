"""Plain-Python transcription of the live run's money rules on spin ranks:
the settlement, progression and stop rules of tests/support/live/reference.py
(with its mends), the chips' positions left out; the rules both write alike
are in tests/support/live/rules.py. A rank below the covered count is a hit,
on a corner while it is below the corners' numbers. The oracle of the native
model's runs, and its benchmark's baseline."""
from support.live.rules import after_miss, outcome


def covered(level, coverage):
    """(corner numbers, all numbers covered) at a level."""
    corners = min(level, 6)
    splits = 0 if level <= 6 else min(level - 6, (coverage - 24) // 2)
    return 4 * corners, 4 * corners + 2 * splits


def run(base_unit, initial_balance, goal, max_loss, starting_corners, ending_splits,
        corner_maximum, next_rank):
    """One run: (outcome, spins, final balance)."""
    initial_balance = round(initial_balance, 2)
    balance = last_balance = initial_balance
    max_loss = round(max_loss, 2)
    goal = round(goal, 2)
    level = starting_corners
    bet_amount = round(level * base_unit, 2)
    spins = 0
    while (balance >= (initial_balance - max_loss) + round(bet_amount, 2)
           and balance < initial_balance + goal
           and round(bet_amount / 6, 2) <= corner_maximum):
        balance = round(balance - round(bet_amount, 2), 2)
        rank = next_rank()
        spins += 1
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
        bet_amount = round(bet_amount, 2)
    ended = outcome(balance, initial_balance, goal, max_loss, bet_amount,
                    lambda: corner_maximum)
    return ended, spins, balance
