"""The `install DIR` command: the installer module run against a page folder
as one transaction. Both page files are saved first; after the import every
block must stand where it belongs, or both files are put back as they were
(content and permission bits) and the command fails naming what is missing."""
import contextlib
import functools
import io
import os
import stat
import sys
import tempfile
from dataclasses import dataclass

from . import modules, rules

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
def blocks():
    """The installer's four blocks in its order; each anchor is the
    installer's own line for that block (rules.ANCHORS)."""
    menu, settings, call, function = rules.ANCHORS
    return (
        Block("the menu entry", "index.html", "code1", menu, 0, True),
        Block("the settings", "index.html", "code2", settings, 1, False),
        Block("the toggle call", "scripts.js", "code3", call, 0, True),
        Block("the toggle function", "scripts.js", "code4", function, 3, False),
    )


class InstallFailed(Exception):
    pass


@dataclass(frozen=True)
class Saved:
    path: str
    content: bytes
    bits: int

    @classmethod
    def of(cls, path):
        with open(path, "rb") as f:
            content = f.read()
        return cls(path, content, stat.S_IMODE(os.stat(path).st_mode))

    def changed(self):
        try:
            return Saved.of(self.path) != self
        except OSError:
            return True

    def restore(self):
        """Puts the file back; when that fails, keeps the saved copy elsewhere
        and says where."""
        try:
            if Saved.of(self.path).content != self.content:
                with open(self.path, "wb") as f:
                    f.write(self.content)
            os.chmod(self.path, self.bits)
            return None
        except OSError as error:
            fd, kept = tempfile.mkstemp(prefix=os.path.basename(self.path) + ".", suffix=".saved")
            with os.fdopen(fd, "wb") as f:
                f.write(self.content)
            return f"could not put {self.path} back ({error}); its saved copy is {kept}"


def stands(text, block, code):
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


def read_text(path):
    # As the installer reads: the default encoding, line ends as text mode gives them.
    with open(path) as f:
        return f.read()


def missing_blocks(directory, codes):
    """(block, why) for each block not where it belongs."""
    texts, missing = {}, []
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


def run_installer(directory):
    """Imports the installer with `directory` as the host's page folder;
    returns the module and the lines it printed."""
    modules.prepare_path()
    printed = io.StringIO()
    # The installer patches the files in a bundled application's unpack
    # folder when there is one; pointing that at DIR aims it at the pages.
    sys._MEIPASS = directory
    try:
        with contextlib.redirect_stdout(printed):
            installer = modules.load("Add_strategy_Zelvane")
    finally:
        del sys._MEIPASS
    return installer, printed.getvalue().splitlines()


def install(directory):
    """Installs into `directory`; returns the names of the blocks added (none
    when all were in place). Raises InstallFailed with one line per problem
    after putting both files back."""
    directory = os.path.abspath(directory)
    saved = [Saved.of(os.path.join(directory, name)) for name in PAGE_FILES]
    try:
        installer, printed = run_installer(directory)
        codes = {block.code: getattr(installer, block.code) for block in blocks()}
        missing = missing_blocks(directory, codes)
    except BaseException:
        for copy in saved:
            copy.restore()
        raise
    if missing:
        problems = [f"{block.file}: {block.name} {why}" for block, why in missing]
        problems += [f"the installer said: {line}" for line in printed]
        changed = [copy for copy in saved if copy.changed()]
        kept = [note for copy in changed if (note := copy.restore())]
        problems += kept or [f"nothing installed: {' and '.join(PAGE_FILES)} are as they were"]
        raise InstallFailed(problems)
    before = {os.path.basename(copy.path): as_read(copy.content) for copy in saved}
    return [block.name for block in blocks()
            if not stands(before[block.file], block, codes[block.code])]


def as_read(content):
    """The text that reading `content` in text mode gives, as read_text does."""
    try:
        return io.TextIOWrapper(io.BytesIO(content)).read()
    except UnicodeDecodeError:
        return ""
