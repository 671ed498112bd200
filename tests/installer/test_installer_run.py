"""Importing the installer patches the host's page; each new process that
imports it again leaves a patched page as it is."""

import os
import sys

import pytest

from support.installer.operations import INSERTIONS, PAGES, REMOVALS, import_installer


def block(*rows):
    """A block from (leading spaces, text, trailing spaces) rows, each ending a line."""
    return "".join(" " * lead + text + " " * trail + "\n" for lead, text, trail in rows)


CODE1 = block((0, "", 0), (44, '<option value="Zelvane">Zelvane</option>', 0))
CODE2 = block(
    (25, "", 0),
    (36, '<div id="starting_corners_nb_container" class="hidden">', 0),
    (40, '<input type="number" id="starting_corners_nb" name="starting_corners_nb" '
         'placeholder="Starting Corner Count" min="1" max="3">', 0),
    (36, "</div>", 0),
    (0, "", 0),
    (36, '<div id="ending_splits_nb_container" class="hidden">', 0),
    (40, '<div class="input-row">', 0),
    (42, '<input type="number" id="ending_splits_nb" name="ending_splits_nb" '
         'placeholder="Number Coverage at End" min="26" max="30" step="2">', 0),
    (40, "</div>", 0),
    (40, "", 0),
    (0, "", 0),
)
CODE3 = block((0, "", 0), (0, "toggleZelvaneOptions();", 0))
CODE4 = block(
    (0, "", 0),
    (0, "function toggleZelvaneOptions() {", 0),
    (4, "var strategyDropdown = document.getElementById('option_menu_strategy');", 0),
    (4, "var startingOptions = document.getElementById('starting_corners_nb_container');", 1),
    (4, "var startingMenu = document.getElementById('starting_corners_nb');", 1),
    (4, "var endingOptions = document.getElementById('ending_splits_nb_container');", 1),
    (4, "var endingMenu = document.getElementById('ending_splits_nb');", 1),
    (0, "", 0),
    (4, "// Event listener for strategy selection", 0),
    (4, "strategyDropdown.addEventListener('change', function () {", 0),
    (8, "if (this.value === 'Zelvane') {", 0),
    (12, "startingOptions.classList.remove('hidden');", 1),
    (12, "startingMenu.setAttribute('required', 'required');", 0),
    (12, "endingOptions.classList.remove('hidden');", 1),
    (12, "endingMenu.setAttribute('required', 'required');", 0),
    (8, "} else {", 0),
    (12, "startingOptions.classList.add('hidden');", 1),
    (12, "startingMenu.removeAttribute('required');", 1),
    (12, 'startingMenu.value = "";', 1),
    (12, "endingOptions.classList.add('hidden');", 1),
    (12, "endingMenu.removeAttribute('required');", 1),
    (12, 'endingMenu.value = "";', 0),
)

# The sample page's lines around the four anchors.
MENU_LINE = " " * 44 + '<option value="Amberline">Amberline</option> \n'
SETTINGS_LINES = (" " * 40 + '<input type="number" id="trailNumber_center_input" '
                  'name="trailNumber_center" placeholder="Your trail number" min="1" max="36">\n'
                  + " " * 36 + "</div>\n")
CLOSING_DIV = " " * 36 + "</div>\n"
CALL_LINE = "    toggleTilesOptions();\n"
FUNCTION_LINE = '            trailNumberInput.value = "";\n'
CLOSING_LINES = "        }\n    });\n}\n"

SAMPLE_HTML = (PAGES / "index.html").read_text()
SAMPLE_JS = (PAGES / "scripts.js").read_text()


def replace_once(text, old, new):
    assert text.count(old) == 1, old
    return text.replace(old, new)


def patched_html(html=SAMPLE_HTML):
    html = replace_once(html, MENU_LINE, MENU_LINE[:-1] + CODE1)
    return replace_once(html, SETTINGS_LINES, SETTINGS_LINES + CODE2 + CLOSING_DIV)


def patched_js(js=SAMPLE_JS):
    js = replace_once(js, CALL_LINE, CALL_LINE[:-1] + CODE3)
    tail = FUNCTION_LINE + CLOSING_LINES
    return replace_once(js, tail, tail + CODE4 + CLOSING_LINES)


def on_disk(text):
    return text.replace("\n", os.linesep).encode()


def assert_page(folder, html, js):
    assert (folder / "index.html").read_bytes() == on_disk(html)
    assert (folder / "scripts.js").read_bytes() == on_disk(js)


def test_sample_page_patched_once_by_any_number_of_imports(page):
    first = import_installer(page)
    assert (first.returncode, first.stdout, first.stderr) == (0, "", "")
    assert_page(page, patched_html(), patched_js())
    again = import_installer(page)
    assert (again.returncode, again.stdout, again.stderr) == (0, "", "")
    assert_page(page, patched_html(), patched_js())


def test_only_the_missing_block_is_added(page):
    import_installer(page)
    js = page / "scripts.js"
    js.write_text(replace_once(js.read_text(), CODE3, "\n"))
    done = import_installer(page)
    assert (done.returncode, done.stdout) == (0, "")
    assert_page(page, patched_html(), patched_js())


def test_bundle_folder_wins_over_the_module_folder(page):
    done = import_installer(page, beside=False, meipass=page,
                            epilogue="print(Add_strategy_Zelvane.base_path)")
    assert (done.returncode, done.stdout) == (0, f"{page}\n")
    assert_page(page, patched_html(), patched_js())


def test_bundle_folder_that_cannot_be_read_fails_the_import(page):
    done = import_installer(page, prelude="""
        import types
        class Bundled(types.ModuleType):
            @property
            def _MEIPASS(self):
                raise RuntimeError("bundle folder unreadable")
        sys.__class__ = Bundled
        """)
    assert done.returncode == 1
    assert done.stderr.splitlines()[-1] == "RuntimeError: bundle folder unreadable"
    assert_page(page, SAMPLE_HTML, SAMPLE_JS)


def test_no_page_files_four_errors_and_the_import_succeeds(tmp_path):
    done = import_installer(tmp_path, epilogue="print(Add_strategy_Zelvane.code1 != '')")
    html, js = tmp_path / "index.html", tmp_path / "scripts.js"
    missing = "An error occurred: [Errno 2] No such file or directory: '{}'"
    assert done.returncode == 0
    assert done.stdout.splitlines() == [missing.format(html)] * 2 + [missing.format(js)] * 2 + [
        "True"]


def test_menu_anchor_without_its_trailing_space_is_not_matched(page):
    html = replace_once(SAMPLE_HTML, MENU_LINE, MENU_LINE.replace("</option> ", "</option>"))
    (page / "index.html").write_text(html)
    done = import_installer(page)
    assert done.stdout.splitlines() == [
        "Target line '<option value=\"Amberline\">Amberline</option> ' not found in file. "
        "Code not added."]
    assert_page(page, replace_once(html, SETTINGS_LINES, SETTINGS_LINES + CODE2 + CLOSING_DIV),
                patched_js())


@pytest.mark.parametrize("tail", ["        }\n", "        }\n    });\n"], ids=["one", "two"])
def test_short_tail_after_the_function_anchor(page, tail):
    # The script's functions moved to its end, the anchor's closing lines cut short.
    head, rest = SAMPLE_JS.split(FUNCTION_LINE + CLOSING_LINES)
    js = rest + head + FUNCTION_LINE + tail
    (page / "scripts.js").write_text(js)
    done = import_installer(page)
    assert done.stdout.splitlines() == ["An error occurred: list index out of range"]
    assert_page(page, patched_html(), replace_once(js, CALL_LINE, CALL_LINE[:-1] + CODE3))


def test_module_attributes(installer):
    own = [name for name in vars(installer) if not name.startswith("__")]
    assert own == ["os", "sys", *INSERTIONS, *REMOVALS, "code1", "code2", "code3", "code4",
                   "base_path", "file_path_html", "file_path_js"]
    assert (installer.os, installer.sys) == (os, sys)
    assert [installer.code1, installer.code2, installer.code3, installer.code4] == [
        CODE1, CODE2, CODE3, CODE4]
    folder = os.path.dirname(os.path.abspath(installer.__file__))
    assert installer.base_path == folder
    assert installer.file_path_html == os.path.join(folder, "index.html")
    assert installer.file_path_js == os.path.join(folder, "scripts.js")


def test_second_import_in_a_process_runs_nothing(page):
    done = import_installer(page, epilogue="""
        del sys.modules["Add_strategy_Zelvane"].code1
        import Add_strategy_Zelvane
        print(hasattr(Add_strategy_Zelvane, "code1"))
        """)
    assert (done.returncode, done.stdout) == (0, "False\n")


def cut_after(text, line, keep_feed=False):
    """The text up to and including `line`, whose line feed goes unless kept."""
    end = text.index(line) + len(line)
    return text[:end] if keep_feed else text[:end - 1]


# Pages whose file ends at an anchor line or at one of the lines that its
# block is put after, the last line without a line feed.
ENDS_AT_AN_ANCHOR = {
    "menu anchor": ("index.html", lambda: cut_after(SAMPLE_HTML, MENU_LINE)),
    "settings anchor": ("index.html", lambda: cut_after(
        SAMPLE_HTML, SETTINGS_LINES.split("\n", maxsplit=1)[0] + "\n")),
    "line after the settings anchor": ("index.html", lambda: cut_after(SAMPLE_HTML,
                                                                        SETTINGS_LINES)),
    "call anchor": ("scripts.js", lambda: cut_after(SAMPLE_JS, CALL_LINE)),
    "function anchor": ("scripts.js", lambda: cut_after(SAMPLE_JS, FUNCTION_LINE)),
    "third line after the function anchor": ("scripts.js", lambda: cut_after(
        SAMPLE_JS, FUNCTION_LINE + CLOSING_LINES)),
}


@pytest.mark.parametrize("case", ENDS_AT_AN_ANCHOR)
def test_a_second_import_changes_nothing_when_the_file_ends_at_an_anchor(page, tmp_path, case):
    import shutil

    from support.installer import plain as plain_installer

    name, text = ENDS_AT_AN_ANCHOR[case]
    (page / name).write_text(text())
    # What one run makes of the page, by the plain transcription.
    model = tmp_path / "model"
    shutil.copytree(page, model)
    steps = [("add_code_after_line", "index.html", CODE1, MENU_LINE.strip(" \n") + " "),
             ("add_code_after_two_lines", "index.html", CODE2,
              SETTINGS_LINES.split("\n", maxsplit=1)[0]),
             ("add_code_after_line", "scripts.js", CODE3, CALL_LINE.strip()),
             ("add_code_after_three_lines", "scripts.js", CODE4, FUNCTION_LINE.strip())]
    for operation, file, code, anchor in steps:
        getattr(plain_installer, operation)(str(model / file), code, anchor)
    first = import_installer(page)
    assert first.returncode == 0
    once = {file: (page / file).read_bytes() for file in ("index.html", "scripts.js")}
    assert once == {file: (model / file).read_bytes() for file in once}
    again = import_installer(page)
    assert (again.returncode, again.stdout) == (0, first.stdout)
    assert {file: (page / file).read_bytes() for file in once} == once
