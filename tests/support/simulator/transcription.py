"""Plain-Python transcription of the simulator, the estimate and the search.

The differential tests run these beside the native module with the same
generator state and compare results, exceptions and `random.getstate()`.
The one change from the original is the refusal of a stake at rest of 0 or
less while the run would play (it used to loop for ever).
"""

import random

import Merovan

W0 = [0]
W1 = [13, 14, 15, 16, 17, 18]
W2 = list(range(19, 37))
WINNING_NUMBERS = W0 + W1 + W2


def resting_stake_error(base_unit):
    return ValueError("Zelvane_Simulator(): the stake at rest, round(20 * base_unit, 2), must be "
                      f"positive for the run to end (base_unit={base_unit!r})")


def Zelvane_Simulator(base_unit, initial_balance, goal, max_loss, rng=None):
    rng = rng or (lambda: random)

    def draw():  # the generator looked up afresh at each spin
        return rng().randint(0, 36)

    balance = round(initial_balance, 2)
    bet_amount = round(20 * base_unit, 2)
    first = True
    while plays(balance, bet_amount, initial_balance, goal, max_loss):
        if first and bet_amount <= 0:
            raise resting_stake_error(base_unit)
        first = False
        balance, bet_amount = spin(base_unit, balance, bet_amount, draw)
    return "yes" if balance >= initial_balance + goal else "no"


def plays(balance, bet_amount, initial_balance, goal, max_loss):
    """The loop's test before a pass: short of the goal, and the stake laid
    leaves the balance at or above the loss floor (no rounding, no table
    limit)."""
    return balance < initial_balance + goal and balance >= initial_balance - max_loss + bet_amount


def spin(base_unit, balance, bet_amount, draw):
    """One pass of the simulator's loop, the result from `draw()`: (balance, stake)."""
    balance = round(balance - bet_amount, 2)
    result = draw()
    if result in WINNING_NUMBERS:
        if result in W0:
            balance = round(balance + (36 * bet_amount) / 20, 2)
        elif result in W1:
            balance = round(balance + (6 * bet_amount) / 4, 2)
        elif result in W2:
            balance = round(balance + (28 * bet_amount) / 20, 2)
        bet_amount = round(20 * base_unit, 2)
    else:
        bet_amount = round(2 * bet_amount, 2)
    return balance, bet_amount


def Zelvane_Percentage(base_unit, initial_balance, goal, max_loss, username, already_checked,
                       simulator=None):
    simulator = simulator or (lambda: Zelvane_Simulator)
    if not already_checked:
        print("Please wait while calculating the probability ...")
    result = 0
    repetition = 1000
    for _ in range(repetition):
        if simulator()(base_unit, initial_balance, goal, max_loss) == "yes":
            result += 1
    return round(result * 100 / repetition, 2)


def Zelvane_Optimal_Base_Unit(casino, table, currency, initial_balance, goal, max_loss, username):
    print("Please wait while calculating the optimal base unit ...")
    percentages = []
    base_units = Merovan.get_base_units(casino, table, currency)
    for base_unit in base_units:
        if base_unit <= goal and base_unit <= initial_balance and base_unit <= max_loss:
            percentages.append(Zelvane_Percentage(base_unit, initial_balance, goal, max_loss,
                                                  username, True))
        else:
            percentages.append(0.0)
    max_percentage = max(percentages)
    index = percentages.index(max_percentage)
    return (base_units[index], max_percentage)
