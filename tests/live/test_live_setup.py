"""Set-up of a live run: the refused casino, the form file, the settings
check, the money amounts, the light wait and the graph."""

import json

import pytest

from support.live import fakes
from support.live.mends import against

FORM = {"starting_corners_nb": "2", "ending_splits_nb": "28"}


@pytest.fixture
def form(tmp_path, monkeypatch):
    """The host's form data file under APPDATA, written with `data` (or empty)."""
    monkeypatch.setenv("APPDATA", str(tmp_path))
    path = tmp_path / "Orvane_Roulette" / "form_data.txt"

    def write(data=None):
        path.parent.mkdir(exist_ok=True)
        path.write_text("" if data is None else json.dumps(data))
        return path

    return write


def first_choice(bench):
    """The covered numbers of the first pass."""
    line = next(l for l in bench.lines() if l.startswith("The winning numbers are "))
    return json.loads(line.removeprefix("The winning numbers are "))


@pytest.mark.parametrize("number", [0, [9, 99]])
def test_stake_us_shows_the_box_and_ends_the_process(bench, live_args, form, number):
    path = form(FORM)
    bench.use(fakes.Table([fakes.first()]))
    assert bench.run(*live_args(casino="Stake_us", number=number)) == ("ok", None)
    assert bench.events == [
        ("Tk", (), {}), ("withdraw", (), {}), ("attributes", ("-topmost", True), {}),
        ("showerror", ("Zelvane", "The Zelvane strategy does not work on Stake_us yet."),
         {"parent": "Tk"}),
        ("sleep", (1,), {}), ("destroy", (), {}), ("_exit", (0,), {}),
    ]
    assert json.loads(path.read_text()) == FORM


def test_form_file_is_read_and_emptied(bench, live_args, form):
    path = form(FORM)
    bench.use(fakes.Table([fakes.first()]))
    assert bench.run(*live_args(number=0, base_unit=1.5)) == ("ok", None)
    assert path.stat().st_size == 0
    assert len(first_choice(bench)) == 8  # two corners
    first_stake = bench.calls("find_best_combination")[0][1][3]
    assert first_stake == 1.5  # r(2 * 1.5) over two corners
    assert bench.calls("save_data")[0][1][0][3] == 1.5


def test_missing_form_file_fails_before_anything_else(bench, live_args, form):
    form(FORM).unlink()
    bench.use(fakes.Table([fakes.first()]))
    outcome = bench.run(*live_args(number=0))
    assert outcome[:2] == ("raised", FileNotFoundError)
    assert bench.events == []


@against("poll_pause")
def test_waiting_for_form_data_pauses_between_polls(bench, live_args, form, impl, mends):
    path = form()
    reads = []
    native_read = bench.zelvane.read_data_from_file

    def read(file_path):
        reads.append(file_path)
        if len(reads) > 50:
            raise RuntimeError("polled without pausing")
        return native_read(file_path)

    bench.monkeypatch.setattr(bench.zelvane, "read_data_from_file", read)
    bench.time.on_sleep = lambda n: n == 3 and path.write_text(json.dumps(FORM))
    bench.use(fakes.Table([fakes.first()]))
    assert bench.run(*live_args(number=0), impl=impl, mends=mends) == ("ok", None)
    assert reads == [str(path)] * 4
    assert bench.events[:4] == [("sleep", (0.1,), {})] * 3 + [("time", (), {})]
    assert len(first_choice(bench)) == 8


@against("empty_after_poll")
def test_form_data_found_by_polling_is_emptied(bench, live_args, form, impl, mends):
    path = form()
    bench.time.on_sleep = lambda n: n == 2 and path.write_text(json.dumps(FORM))
    bench.use(fakes.Table([fakes.first()]))
    assert bench.run(*live_args(number=0), impl=impl, mends=mends) == ("ok", None)
    assert path.stat().st_size == 0


@pytest.mark.parametrize("changes, message", [
    (dict(number=[0, 30]), "starting corner count must be 1, 2 or 3, not 0"),
    (dict(number=[4, 26]), "starting corner count must be 1, 2 or 3, not 4"),
    (dict(number=["2", 26]), "starting corner count must be 1, 2 or 3, not '2'"),
    (dict(number=[2, 27]), "number coverage must be 26, 28 or 30, not 27"),
    (dict(number=[3, 24]), "number coverage must be 26, 28 or 30, not 24"),
    (dict(base_unit=0), "base unit must be above 0, not 0"),
    (dict(base_unit=-0.5), "base unit must be above 0, not -0.5"),
    (dict(number=0, form={"starting_corners_nb": "5", "ending_splits_nb": "28"}),
     "starting corner count must be 1, 2 or 3, not 5"),
])
@against("settings_check")
def test_bad_settings_are_refused_before_the_table(bench, live_args, form, changes, message,
                                                   impl, mends):
    changes = dict(changes)
    path = form(changes.pop("form", FORM))
    bench.use(fakes.Table([fakes.first(), fakes.spin()], light=1))
    outcome = bench.run(*live_args(liveStats=True, **changes), impl=impl, mends=mends)
    assert outcome == ("raised", ValueError, message)
    assert bench.events == []  # no clock, no light wait, no graph, no table
    if changes.get("number") == 0:
        assert path.stat().st_size == 0


@pytest.mark.parametrize("number", [[1, 26], [2, 28], [3, 30], [True, 28.0], [2.0, 30]])
def test_accepted_settings_keep_their_type(bench, live_args, number):
    bench.use(fakes.Table([fakes.first(), fakes.spin()]))
    assert bench.run(*live_args(number=number)) == ("ok", None)
    level_lines = [l for l in bench.lines() if l.startswith("The next level is ")]
    assert level_lines[0] == f"The next level is {number[0] + 1}"
    assert len(first_choice(bench)) == 4 * number[0]


def test_money_is_rounded_to_cents(bench, live_args):
    bench.use(fakes.Table([]))
    run = live_args(initial_balance=200.456, goal=50.004, max_loss=100.005, base_unit=0.333)
    bench.run(*run)
    record = bench.calls("save_data")[0][1][0]
    assert record[3:7] == [0.333, 200.46, 50.0, 200.46]


def test_light_table_is_muted_once_and_the_message_spoken_twice(bench, live_args):
    bench.use(fakes.Table([], light=3))
    bench.run(*live_args())
    start = bench.names()[:9]
    assert start == ["time", "is_light", "mute", "speak_message", "sleep", "speak_message",
                     "is_light", "is_light", "is_light"]
    assert bench.events[4] == ("sleep", (7,), {})
    assert bench.names().count("mute") == 1


def test_dark_table_is_not_muted(bench, live_args):
    bench.use(fakes.Table([]))
    bench.run(*live_args())
    assert bench.names()[:3] == ["time", "is_light", "max_bets"]


def test_graph_opens_with_the_starting_balance(bench, live_args):
    bench.use(fakes.Table([fakes.first(), fakes.spin()]))
    bench.run(*live_args(initial_balance=150.555, liveStats=True))
    graph = [e for e in bench.events if e[0] in ("LiveGraph", "update_graph", "keep_alive")]
    assert graph[:3] == [
        ("LiveGraph", ("Live Stats", "Zelvane", "assets/Merovan_logo.ico", 150.56)),
        ("update_graph", ("Zelvane", [0], [150.56], 0)), ("keep_alive", ())]


def test_no_graph_call_without_live_stats(bench, live_args):
    bench.use(fakes.Table(fakes.random_passes(4, 120)))
    bench.run(*live_args(liveStats=False, number=[1, 30]))
    assert not {"LiveGraph", "update_graph", "keep_alive", "run"} & set(bench.names())
    assert bench.names()[-1] == "send_email"
