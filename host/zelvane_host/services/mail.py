"""The e-mail report: composed with the standard library, sent over SMTP
when a server is configured, otherwise (or when sending fails) written as an
.eml file to the outbox folder."""
import ipaddress
import os
import smtplib
import socket
import ssl
from dataclasses import dataclass
from decimal import Decimal
from typing import Any
from email.message import EmailMessage
from email.utils import formatdate, make_msgid

from ..analysis import books
from ..utils.wording import amount

PASSWORD_VARIABLE = "ZELVANE_SMTP_PASSWORD"


@dataclass(frozen=True)
class SmtpSettings:
    host: str = ""
    port: int = 25
    user: str = ""
    # "starttls", "ssl" or "none"; credentials never go over "none" unless
    # the server is on this machine.
    security: str = "starttls"
    timeout: float = 10.0


@dataclass
class Delivery:
    how: str  # "smtp" or "outbox"
    where: str
    note: str = ""


def shown(value: object) -> object:
    """An amount in the command line's money style; anything else as it came."""
    try:
        return amount(value)
    except TypeError:
        return value


def compose(casino: str, table: str, to_addr: str, result: str, currency: str, base_unit: Any,
            initial_balance: Any, balance: Any, goal: Any, total_time: str, strategy: str,
            from_addr: str, *, table_balance: Decimal | None = None,
            refused: int = 0) -> EmailMessage:
    """The report of the strategy's figures; with the table's balance and
    refused chips beside them, and leading with the table's figures when the
    two books disagree."""
    message = EmailMessage()
    message["From"] = from_addr
    message["To"] = to_addr
    differ = table_balance is not None and books.disagree(table_balance, balance)
    if differ:
        message["Subject"] = (f"{strategy} on {casino} {table}: the table's balance is "
                              f"{amount(table_balance)}; the strategy's books say {result}")
    else:
        message["Subject"] = f"{strategy} on {casino} {table}: {result}"
    message["Date"] = formatdate(localtime=True)
    message["Message-ID"] = make_msgid(domain="zelvane.invalid")
    rows = [("Casino", casino), ("Table", table), ("Strategy", strategy), ("Result", result),
            ("Currency", currency), ("Base unit", shown(base_unit)),
            ("Initial balance", shown(initial_balance)), ("Final balance", shown(balance)),
            ("Goal", shown(goal)), ("Time played", total_time)]
    if table_balance is not None:
        rows += [("Table balance", shown(table_balance)), ("Chips refused", f"{refused:,}")]
    body = "\n".join(f"{name + ':':<17}{value}" for name, value in rows)
    lead = ""
    if differ:
        lead = books.table_first(initial_balance, table_balance, result, balance,
                                 refused) + ".\n\n"
    message.set_content(f"Your {strategy} session has ended.\n\n{lead}{body}\n")
    return message


def _is_loopback(host: str) -> bool:
    try:
        return all(ipaddress.ip_address(info[4][0]).is_loopback
                   for info in socket.getaddrinfo(host, None))
    except (OSError, ValueError):
        return False


def send(message: EmailMessage, settings: SmtpSettings, password: str | None) -> None:
    """Sends over SMTP; raises on any failure."""
    server: smtplib.SMTP
    if settings.security == "ssl":
        server = smtplib.SMTP_SSL(settings.host, settings.port, timeout=settings.timeout,
                                  context=ssl.create_default_context())
    else:
        server = smtplib.SMTP(settings.host, settings.port, timeout=settings.timeout)
    with server:
        encrypted = settings.security == "ssl"
        if settings.security == "starttls":
            server.ehlo()
            if server.has_extn("starttls"):
                server.starttls(context=ssl.create_default_context())
                server.ehlo()
                encrypted = True
        if settings.user:
            if not encrypted and not _is_loopback(settings.host):
                raise smtplib.SMTPException(
                    "refusing to send the SMTP password unencrypted to " + settings.host)
            server.login(settings.user, password or "")
        server.send_message(message)


def write_outbox(message: EmailMessage, folder: str, stem: str) -> str:
    os.makedirs(folder, exist_ok=True)
    for n in range(1000):
        path = os.path.join(folder, f"{stem}{'' if n == 0 else f'-{n}'}.eml")
        try:
            with open(path, "xb") as f:  # never overwrite an earlier report
                f.write(message.as_bytes())
            return path
        except FileExistsError:
            continue
    raise FileExistsError(f"no free outbox name for {stem} in {folder}")


def deliver(message: EmailMessage, settings: SmtpSettings, outbox: str, stem: str) -> Delivery:
    if settings.host:
        try:
            send(message, settings, os.environ.get(PASSWORD_VARIABLE))
            return Delivery("smtp", f"{message['To']} via {settings.host}:{settings.port}")
        except (OSError, smtplib.SMTPException) as error:
            note = f"SMTP failed ({type(error).__name__}: {error}); kept in the outbox"
            return Delivery("outbox", write_outbox(message, outbox, stem), note)
    return Delivery("outbox", write_outbox(message, outbox, stem))
