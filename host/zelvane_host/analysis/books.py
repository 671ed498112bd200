"""A run's two books, the table's ledger and the strategy's own, and what a
player is told first when they disagree: the table's figures, since the
table's balance is the money there is."""
from decimal import Decimal

from ..table.money import to_money
from ..utils.wording import amount, count


def disagree(table_balance: object, strategy_balance: object) -> bool:
    return strategy_balance is not None and to_money(table_balance) != to_money(strategy_balance)


def change(bankroll: object, balance: object) -> str:
    """'won 12.00' or 'lost 0.00': the table's balance against the bankroll."""
    moved = to_money(balance) - to_money(bankroll)
    return f"won {amount(moved)}" if moved > 0 else f"lost {amount(-moved)}"


def table_first(bankroll: object, table_balance: object, outcome: str | None,
                strategy_balance: object, refused: int, cause: str | None = None) -> str:
    """'The table's balance is 200.00 (lost 0.00); the strategy's own books
    say Won at 256.00 because the table refused 8 chips'. `cause`: the
    largest difference's cause, told when the table refused nothing."""
    if refused:
        because = f" because the table refused {count(refused, 'chip')}"
    elif cause:
        because = f" ({cause})"
    else:
        because = ""
    return (f"The table's balance is {amount(table_balance)} "
            f"({change(bankroll, table_balance)}); the strategy's own books say {outcome} at "
            f"{amount(strategy_balance)}{because}")


def main_cause(causes: dict[str, tuple[int, Decimal]]) -> str | None:
    """The cause of the largest difference of {cause: (spins, amount)}, or None."""
    return max(causes, key=lambda c: abs(causes[c][1]), default=None)
