"""The patched sample page in headless Chromium: choosing Zelvane shows its
two settings and makes them required; choosing another strategy hides and
empties them."""

import shutil

import pytest

from support.installer.operations import import_installer

webdriver = pytest.importorskip(
    "selenium.webdriver", reason="selenium is missing: pip install -r requirements-test.txt")
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import Select  # noqa: E402

CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")
DRIVER = shutil.which("chromedriver")

pytestmark = pytest.mark.skipif(
    CHROMIUM is None or DRIVER is None,
    reason="headless Chromium needs Debian's chromium and chromium-driver "
           "(scripts/test.sh installs them where apt-get runs as root)")

SETTINGS = ("starting_corners_nb", "ending_splits_nb")


@pytest.fixture(scope="module")
def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu"):
        options.add_argument(flag)
    driver = webdriver.Chrome(service=webdriver.ChromeService(executable_path=DRIVER),
                              options=options)
    yield driver
    driver.quit()


@pytest.fixture
def patched_page(page, browser):
    done = import_installer(page)
    assert (done.returncode, done.stdout) == (0, "")
    browser.get((page / "index.html").as_uri())
    return browser


def settings_state(browser):
    """For each setting: shown, required, value."""
    state = []
    for name in SETTINGS:
        container = browser.find_element(By.ID, f"{name}_container")
        field = browser.find_element(By.ID, name)
        state.append((container.is_displayed(), field.get_attribute("required") is not None,
                      field.get_attribute("value")))
    return state


def test_strategy_menu_offers_zelvane_below_amberline(patched_page):
    menu = Select(patched_page.find_element(By.ID, "option_menu_strategy"))
    assert [o.get_attribute("value") for o in menu.options] == ["", "Tiles", "Amberline",
                                                                "Zelvane"]
    assert settings_state(patched_page) == [(False, False, "")] * 2


def test_choosing_zelvane_shows_and_requires_then_another_hides_and_empties(patched_page):
    menu = Select(patched_page.find_element(By.ID, "option_menu_strategy"))
    menu.select_by_value("Zelvane")
    assert settings_state(patched_page) == [(True, True, "")] * 2

    patched_page.find_element(By.ID, "starting_corners_nb").send_keys("2")
    patched_page.find_element(By.ID, "ending_splits_nb").send_keys("28")
    menu.select_by_value("Amberline")
    assert settings_state(patched_page) == [(False, False, "")] * 2
    assert patched_page.find_element(By.ID, "trailNumber_center_container").is_displayed()


def test_form_carries_the_settings_under_their_names(patched_page):
    Select(patched_page.find_element(By.ID, "option_menu_strategy")).select_by_value("Zelvane")
    start = patched_page.find_element(By.ID, "start_button")
    start.click()
    # Required and empty: the browser refuses to submit.
    assert patched_page.find_element(By.ID, "form_data").text == ""

    patched_page.find_element(By.ID, "starting_corners_nb").send_keys("3")
    patched_page.find_element(By.ID, "ending_splits_nb").send_keys("30")
    start.click()
    shown = patched_page.execute_script(
        "return JSON.parse(document.getElementById('form_data').textContent);")
    assert shown["strategy"] == "Zelvane"
    assert (shown["starting_corners_nb"], shown["ending_splits_nb"]) == ("3", "30")


def test_settings_keep_their_bounds(patched_page):
    Select(patched_page.find_element(By.ID, "option_menu_strategy")).select_by_value("Zelvane")
    bounds = patched_page.execute_script("""
        return ['starting_corners_nb', 'ending_splits_nb'].map(function (id) {
            var field = document.getElementById(id);
            field.value = id === 'ending_splits_nb' ? '27' : '4';
            return [field.min, field.max, field.step, field.validity.valid];
        });""")
    assert bounds == [["1", "3", "", False], ["26", "30", "2", False]]
