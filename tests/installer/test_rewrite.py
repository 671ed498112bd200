"""A rewrite of the host's page is all or nothing: a failure while writing
leaves the old content, and a finished one keeps what the file was."""

import errno
import os
import stat
import subprocess
import sys
import textwrap

import pytest

from support.paths import MODULE_PATH
from support.installer import plain as plain_installer
from support.privileges import CHOWN, override_dropped, without_override
from support.installer.files import Wrapper, opened_as
from support.installer.operations import INSERTIONS, printed

ORIGINAL = b"<p>A</p>\r\n<p>B</p>\r\n<p>C</p>\r\n<p>D</p>\r\n"


@pytest.fixture
def original(tmp_path):
    path = tmp_path / "index.html"
    path.write_bytes(ORIGINAL)
    return path


@pytest.fixture
def disk_full():
    """Files opened for writing take the first line, then fail as a full disk does."""
    class FillsUp(Wrapper):
        def writelines(self, items):
            self.file.write(next(iter(items)))
            self.file.flush()
            raise OSError(errno.ENOSPC, "No space left on device")

    with opened_as(FillsUp, "w"):
        yield


@pytest.mark.parametrize("operation", INSERTIONS)
def test_block_that_is_no_text_leaves_the_file(installer, original, operation):
    out = printed(getattr(installer, operation), str(original), None, "A")
    assert out == ["An error occurred: write() argument must be str, not None"]
    assert original.read_bytes() == ORIGINAL
    assert os.listdir(original.parent) == ["index.html"]


def test_write_failing_midway_leaves_the_file(installer, original, disk_full):
    out = printed(installer.add_code_after_line, str(original), "\nK\n", "A")
    assert out == [f"An error occurred: {OSError(errno.ENOSPC, 'No space left on device')}"]
    assert original.read_bytes() == ORIGINAL
    with pytest.raises(OSError, match="No space left"):
        installer.delete_blocks_from_html_file(str(original), ["B"])
    assert original.read_bytes() == ORIGINAL
    assert os.listdir(original.parent) == ["index.html"]
    # Writing in place, the way the operations read, would have cut the page short.
    plain_installer.add_code_after_line(str(original), "\nK\n", "A")
    assert original.read_bytes() == b"<p>A</p>"


REWRITES = [
    lambda m, p: m.add_code_after_three_lines(p, "K\n", "A"),
    lambda m, p: m.delete_blocks_from_js_file(p, ["B"]),
]


@pytest.mark.parametrize("call", REWRITES, ids=["insertion", "removal"])
def test_permission_bits_are_kept(installer, original, call):
    os.chmod(original, 0o640)
    call(installer, str(original))
    assert original.read_bytes() != ORIGINAL
    assert stat.S_IMODE(os.stat(original).st_mode) == 0o640


OTHER_USER = (1234, 1234)


@pytest.fixture
def given_away(original):
    """The page, owned by another user and group."""
    try:
        os.chown(original, *OTHER_USER)
    except (AttributeError, PermissionError):
        pytest.skip("giving a file to another user takes the right to (CAP_CHOWN)")
    return original


@pytest.mark.parametrize("call", REWRITES, ids=["insertion", "removal"])
def test_owner_and_group_are_kept(installer, given_away, call):
    call(installer, str(given_away))
    assert given_away.read_bytes() != ORIGINAL
    status = os.stat(given_away)
    assert (status.st_uid, status.st_gid, stat.S_IMODE(status.st_mode)) == (*OTHER_USER, 0o644)


@pytest.mark.parametrize("call", REWRITES, ids=["insertion", "removal"])
def test_a_rewriter_that_may_not_give_the_page_back_still_writes_it(installer, given_away, call):
    """As any user but the superuser: the new page is written, as the
    process's own file with the page's permission bits."""
    with override_dropped(CHOWN):
        call(installer, str(given_away))
    assert given_away.read_bytes() != ORIGINAL
    status = os.stat(given_away)
    assert (status.st_uid, status.st_gid, stat.S_IMODE(status.st_mode)) == (
        os.getuid(), os.getgid(), 0o644)


@pytest.fixture
def second_name(original, tmp_path):
    """A hard link to the page: the same file under another name."""
    if not hasattr(os, "link"):
        pytest.skip("no hard links on this platform")
    other = tmp_path / "other" / "index.html"
    other.parent.mkdir()
    os.link(original, other)
    return other


@pytest.mark.parametrize("call", REWRITES, ids=["insertion", "removal"])
def test_every_name_of_a_linked_file_sees_the_new_page(installer, original, second_name, call):
    inode = os.stat(original).st_ino
    call(installer, str(original))
    assert original.read_bytes() != ORIGINAL
    assert second_name.read_bytes() == original.read_bytes()
    assert os.stat(original).st_ino == inode and os.stat(original).st_nlink == 2
    assert os.listdir(original.parent) == ["index.html", "other"]


def test_a_linked_file_that_fails_part_way_keeps_its_old_page(installer, original, second_name):
    class FillsUp(Wrapper):
        """Takes the first 12 bytes of the new page, then reports a full disk."""
        def __init__(self, file):
            super().__init__(file)
            self.writes = 0

        def read(self, *args):
            return self.file.read(*args)

        def seek(self, *args):
            return self.file.seek(*args)

        def truncate(self, *args):
            return self.file.truncate(*args)

        def flush(self):
            return self.file.flush()

        def write(self, data):
            self.writes += 1
            if self.writes > 1:  # putting the old page back
                return self.file.write(data)
            self.file.write(data[:12])
            self.file.flush()
            raise OSError(errno.ENOSPC, "No space left on device")

    with opened_as(FillsUp, "r+b"), pytest.raises(OSError, match="No space left"):
        installer.delete_blocks_from_html_file(str(original), ["B"])
    assert original.read_bytes() == second_name.read_bytes() == ORIGINAL
    assert os.listdir(original.parent) == ["index.html", "other"]


@pytest.mark.skipif(not hasattr(os, "symlink"), reason="no symbolic links on this platform")
def test_link_stays_a_link_to_the_rewritten_file(installer, original, tmp_path):
    link = tmp_path / "link" / "index.html"
    link.parent.mkdir()
    link.symlink_to(original)
    installer.add_code_after_line(str(link), "\nK\n", "B")
    assert link.is_symlink()
    assert original.read_text() == "<p>A</p>\n<p>B</p>\nK\n<p>C</p>\n<p>D</p>\n"
    assert sorted(os.listdir(tmp_path)) == ["index.html", "link"]
    assert os.listdir(link.parent) == ["index.html"]


def test_read_only_file_is_not_replaced(original):
    """Run where permissions hold (as root, with root's override dropped):
    the rewrite is refused and the page keeps its bytes."""
    os.chmod(original, 0o444)
    code = textwrap.dedent(f"""
        import contextlib, io, sys
        sys.path[:0] = {MODULE_PATH!r}
        with contextlib.redirect_stdout(io.StringIO()):
            import Add_strategy_Zelvane
        Add_strategy_Zelvane.add_code_after_line({str(original)!r}, "\\nK\\n", "A")
    """)
    done = subprocess.run(without_override([sys.executable, "-c", code]),
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == [
        f"An error occurred: [Errno 13] Permission denied: '{original}'"]
    assert original.read_bytes() == ORIGINAL


def block(k):
    """A removable block of many lines."""
    return f"<div id='b{k}'>\n" + "<p>line</p>\n" * 2000 + "</div>\n"


def test_rewrites_at_once_are_each_whole(installer, tmp_path):
    """Two threads removing a block each from one page: the page ends as
    one of them, or both in turn, left it, and neither fails."""
    import threading

    page = tmp_path / "index.html"
    start = block(0) + block(1) + block(2)
    allowed = {block(1) + block(2), block(0) + block(2), block(2)}
    for _ in range(20):
        page.write_text(start)
        errors = []
        barrier = threading.Barrier(2)

        def remove(k, barrier=barrier, errors=errors):
            barrier.wait()
            try:
                installer.delete_blocks_from_html_file(str(page), [f"<div id='b{k}'>"])
            except Exception as error:  # any failure is the fault
                errors.append(error)

        threads = [threading.Thread(target=remove, args=(k,)) for k in (0, 1)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        assert errors == []
        assert page.read_text() in allowed
        assert os.listdir(tmp_path) == ["index.html"]


@pytest.mark.skipif(not hasattr(os, "symlink"), reason="no symbolic links on this platform")
def test_a_link_planted_at_the_old_temporary_name_is_not_followed(installer, original, tmp_path):
    victim = tmp_path / "victim" / "secret.txt"
    victim.parent.mkdir()
    victim.write_text("secret\n")
    victim.chmod(0o600)
    planted = tmp_path / f"index.html.{os.getpid()}.tmp"
    planted.symlink_to(victim)
    installer.add_code_after_line(str(original), "\nK\n", "B")
    assert victim.read_text() == "secret\n"
    assert stat.S_IMODE(os.stat(victim).st_mode) == 0o600
    assert not original.is_symlink()
    assert original.read_text() == "<p>A</p>\n<p>B</p>\nK\n<p>C</p>\n<p>D</p>\n"
    assert sorted(os.listdir(tmp_path)) == sorted(["index.html", planted.name, "victim"])
