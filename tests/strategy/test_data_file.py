import json

import pytest

from support.strategy import reference as ref


@pytest.fixture
def data_file(tmp_path):
    def write(text):
        path = tmp_path / "form_data.txt"
        path.write_text(text)
        return str(path)

    return write


@pytest.mark.parametrize("text, expected", [
    ('{"starting_corners_nb": "2", "ending_splits_nb": "28"}', ("2", "28")),
    ('{"starting_corners_nb": 2, "ending_splits_nb": 28, "other": 1}', (2, 28)),
    ("{}", (None, None)),
])
def test_settings_pair(zelvane, data_file, text, expected):
    data = zelvane.read_data_from_file(data_file(text))
    assert zelvane.process_data(data) == expected


def test_empty_file_is_none_and_not_opened(zelvane, data_file, monkeypatch):
    path = data_file("")
    opened = []
    monkeypatch.setattr("builtins.open", lambda *a, **k: opened.append(a))
    assert zelvane.read_data_from_file(path) is None
    assert opened == []


@pytest.mark.parametrize("text", ["\n", "   ", '{"starting_corners_nb": '])
def test_non_empty_file_without_json_fails_to_decode(zelvane, data_file, text):
    with pytest.raises(json.JSONDecodeError):
        zelvane.read_data_from_file(data_file(text))


def test_file_is_closed_when_parsing_fails(zelvane, data_file, monkeypatch):
    files = []
    real_open = open

    def tracking_open(*args, **kwargs):
        files.append(real_open(*args, **kwargs))
        return files[-1]

    monkeypatch.setattr("builtins.open", tracking_open)
    with pytest.raises(json.JSONDecodeError):
        zelvane.read_data_from_file(data_file("\n"))
    assert files and all(f.closed for f in files)


def test_missing_file(zelvane, tmp_path):
    with pytest.raises(FileNotFoundError):
        zelvane.read_data_from_file(str(tmp_path / "absent.txt"))


def test_non_object_document(zelvane, data_file):
    data = zelvane.read_data_from_file(data_file("[1, 2]"))
    assert data == ref.read_data_from_file(data_file("[1, 2]"))
    with pytest.raises(AttributeError):
        zelvane.process_data(data)


def test_bound_modules_are_looked_up_at_call_time(zelvane, data_file, monkeypatch):
    class Json:
        @staticmethod
        def load(file):
            return {"starting_corners_nb": file.read()}

    monkeypatch.setattr(zelvane, "json", Json)
    assert zelvane.read_data_from_file(data_file("x")) == {"starting_corners_nb": "x"}
