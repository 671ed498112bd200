"""The `install DIR` command: the installer module run against a page folder
as one transaction. Both page files are saved first, and a file that could
not be rewritten stops the command before the installer runs; after the
import every block must stand where it belongs, or both files are put back
as they were (content and permission bits, never through a link) and the
command fails naming what is missing."""
import contextlib
import errno
import functools
import io
import os
import stat
import sys
import tempfile
from dataclasses import dataclass
from typing import Any, Self, TextIO

from ..analysis import rules
from ..settings import InstallSettings
from ..utils import modules
from ..utils.errors import CommandFailed
from ..utils.paths import shown
from ..utils.wording import joined

PAGE_FILES = ("index.html", "scripts.js")


@dataclass(frozen=True)
class Block:
    name: str         # as the user is told about it
    file: str
    code: str         # the installer's attribute holding the block
    anchor: str       # the line the block follows
    following: int    # lines between the anchor line and the block
    joins: bool       # the anchor line's line feed is the block's first character


@functools.cache
def blocks() -> tuple[Block, ...]:
    """The installer's four blocks in its order; each anchor is the
    installer's own line for that block (rules.ANCHORS)."""
    menu, settings, call, function = rules.ANCHORS
    return (
        Block("the menu entry", "index.html", "code1", menu, 0, True),
        Block("the settings", "index.html", "code2", settings, 1, False),
        Block("the toggle call", "scripts.js", "code3", call, 0, True),
        Block("the toggle function", "scripts.js", "code4", function, 3, False),
    )


class InstallFailed(CommandFailed):
    pass


NOTHING_INSTALLED = f"nothing installed: {' and '.join(PAGE_FILES)} are as they were"
# Opening a file this way never goes through a link at its name.
NO_FOLLOW = getattr(os, "O_NOFOLLOW", 0)


def plain_file(path: str) -> int:
    """A descriptor for reading the regular file at `path`, not a link's."""
    fd = os.open(path, os.O_RDONLY | NO_FOLLOW)
    if not stat.S_ISREG(os.fstat(fd).st_mode):
        os.close(fd)
        raise OSError(errno.EINVAL, "not a plain file", path)
    return fd


def bits_of(fd: int) -> int:
    return stat.S_IMODE(os.fstat(fd).st_mode)


def set_bits(fd: int, path: str, bits: int) -> None:
    """Through the descriptor where the platform can, so that no name is followed."""
    os.chmod(fd if os.chmod in os.supports_fd else path, bits)


@dataclass(frozen=True)
class Saved:
    path: str         # as the user is told about it
    target: str       # the file it named when saved, links resolved: what the installer rewrites
    content: bytes
    bits: int

    @classmethod
    def of(cls, path: str) -> Self:
        target = os.path.realpath(path)
        with os.fdopen(plain_file(target), "rb") as f:
            return cls(path, target, f.read(), bits_of(f.fileno()))

    def changed(self) -> bool:
        try:
            with os.fdopen(plain_file(self.target), "rb") as f:
                return (f.read(), bits_of(f.fileno())) != (self.content, self.bits)
        except OSError:
            return True

    def restore(self) -> str | None:
        """Puts the file back without writing through a link: the bits of the
        same plain file, else a new file made beside it that takes its name.
        When that fails, keeps the saved copy elsewhere and says where."""
        try:
            if not self.put_bits_back():
                self.put_back()
        except OSError as error:
            return self.keep(error)
        return None

    def put_bits_back(self) -> bool:
        """Whether the file at the saved name is plain and holds the saved
        content, with the saved bits now."""
        try:
            with os.fdopen(plain_file(self.target), "rb") as f:
                if f.read() != self.content:
                    return False
                if bits_of(f.fileno()) != self.bits:
                    if os.chmod not in os.supports_fd:
                        return False
                    set_bits(f.fileno(), self.target, self.bits)
                return True
        except OSError:
            return False  # a link now, or gone: replaced

    def put_back(self) -> None:
        folder, name = os.path.split(self.target)
        fd, temporary = tempfile.mkstemp(prefix=f".{name}.", suffix=".restore", dir=folder)
        try:
            with os.fdopen(fd, "wb") as f:
                f.write(self.content)
                set_bits(f.fileno(), temporary, self.bits)
            os.replace(temporary, self.target)
        except BaseException:
            with contextlib.suppress(OSError):
                os.remove(temporary)
            raise

    def keep(self, error: OSError) -> str:
        try:
            fd, kept = tempfile.mkstemp(prefix=os.path.basename(self.path) + ".",
                                        suffix=".saved")
            with os.fdopen(fd, "wb") as f:
                f.write(self.content)
        except OSError as keeping:
            return (f"could not put {shown(self.path)} back ({error}) nor keep its saved copy "
                    f"({keeping})")
        return f"could not put {shown(self.path)} back ({error}); its saved copy is {shown(kept)}"


def probe_append(path: str) -> None:
    with open(path, "a"):
        pass


def probe_beside(path: str) -> None:
    fd, probe = tempfile.mkstemp(prefix=".zelvane-probe-", dir=folder_of(path))
    os.close(fd)
    os.remove(probe)


def folder_of(path: str) -> str:
    return os.path.dirname(os.path.realpath(path))


# What the installer's rewrite of a page file needs, in its order, and what
# the user is told when it is not there: the file opened for appending, then
# a new file made beside the file it names, which takes that name.
NEEDS = (
    (probe_append, "cannot be written"),
    (probe_beside, "cannot be replaced: no new file can be made in {folder}"),
)


def unwritable(directory: str) -> list[str]:
    """One line for each page file that the installer could not rewrite."""
    problems = []
    for name in PAGE_FILES:
        path = os.path.join(directory, name)
        for probe, cannot in NEEDS:
            try:
                probe(path)
            except OSError as error:
                told = cannot.format(folder=folder_of(path))
                problems.append(f"{name}: {told} ({error.strerror or error})")
                break
    return problems


def stands(text: str, block: Block, code: str) -> bool:
    """Whether `code` stands in `text` where the installer puts it: after the
    first line holding the anchor and the lines it copies before the block."""
    lines = text.splitlines(keepends=True)
    for i, line in enumerate(lines):
        if block.anchor in line:
            head = "".join(lines[:i + 1 + block.following])
            if block.joins and head.endswith("\n"):
                head = head[:-1]
            return text.startswith(code, len(head))
    return False


def read_text(path: str) -> str:
    # As the installer reads: the default encoding, line ends as text mode gives them.
    with open(path) as f:
        return f.read()


def missing_blocks(directory: str, codes: dict[str, str]) -> list[tuple[Block, str]]:
    """(block, why) for each block not where it belongs."""
    texts: dict[str, str | Exception] = {}
    missing: list[tuple[Block, str]] = []
    for block in blocks():
        if block.file not in texts:
            try:
                texts[block.file] = read_text(os.path.join(directory, block.file))
            except (OSError, UnicodeDecodeError) as error:
                texts[block.file] = error
        text = texts[block.file]
        if isinstance(text, Exception):
            missing.append((block, f"cannot be read ({text})"))
        elif not stands(text, block, codes[block.code]):
            missing.append((block, f"is not after the line holding {block.anchor.strip()!r}"))
    return missing


def run_installer(directory: str) -> tuple[Any, list[str]]:
    """Imports the installer with `directory` as the host's page folder;
    returns the module and the lines it printed."""
    modules.prepare_path()
    printed = io.StringIO()
    # The installer patches the files in a bundled application's unpack
    # folder when there is one; pointing that at DIR aims it at the pages.
    sys._MEIPASS = directory  # type: ignore[attr-defined]
    try:
        with contextlib.redirect_stdout(printed):
            installer = modules.load("Add_strategy_Zelvane")
    finally:
        del sys._MEIPASS  # type: ignore[attr-defined]
    return installer, printed.getvalue().splitlines()


def install(directory: str) -> list[str]:
    """Installs into `directory`; returns the names of the blocks added (none
    when all were in place). Raises InstallFailed with one line per problem
    after putting both files back."""
    directory = os.path.abspath(directory)
    saved = [Saved.of(os.path.join(directory, name)) for name in PAGE_FILES]
    # A file that cannot be rewritten is told as such, before the installer
    # has changed anything, rather than by the blocks it then could not add.
    if problems := unwritable(directory):
        raise InstallFailed(problems + [NOTHING_INSTALLED])
    try:
        installer, printed = run_installer(directory)
        codes = {block.code: getattr(installer, block.code) for block in blocks()}
        missing = missing_blocks(directory, codes)
    except BaseException as error:
        # The user is told where a copy that could not be put back went.
        for note in filter(None, [copy.restore() for copy in saved]):
            error.add_note(note)
        raise
    if missing:
        # The installer's lines name the causes, each once; the blocks follow.
        problems = [f"the installer said: {line}" for line in dict.fromkeys(printed)]
        problems += [f"{block.file}: {block.name} {why}" for block, why in missing]
        changed = [copy for copy in saved if copy.changed()]
        kept = [told for copy in changed if (told := copy.restore())]
        problems += kept or [NOTHING_INSTALLED]
        raise InstallFailed(problems)
    before = {os.path.basename(copy.path): as_read(copy.content) for copy in saved}
    return [block.name for block in blocks()
            if not stands(before[block.file], block, codes[block.code])]


def as_read(content: bytes) -> str:
    """The text that reading `content` in text mode gives, as read_text does."""
    try:
        return io.TextIOWrapper(io.BytesIO(content)).read()
    except UnicodeDecodeError:
        return ""


def run(settings: InstallSettings, out: TextIO) -> None:
    """Installs and says what changed; InstallFailed with its problems."""
    directory = os.path.abspath(settings.dir)
    added = install(directory)
    if added:
        print(f"Installed into {shown(directory)}: added {joined(added)}; the page offers Zelvane",
              file=out)
    else:
        print(f"Zelvane is already installed in {shown(directory)}: nothing changed", file=out)

