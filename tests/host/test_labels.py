"""Point labels that would print over one another are written once."""
import pytest

from zelvane_host.utils.labels import merge_close


@pytest.mark.parametrize("labels, kept", [
    # Three coverages on one point: one label.
    ([("5.00", -3.9, 49.9), ("5.00", -3.9, 49.9), ("5.00", -3.89, 49.95)], [("5.00", -3.9, 49.9)]),
    # The same text apart, or other texts together: each kept.
    ([("2.00", -6.1, 49.7), ("2.00", -6.0, 48.9)], [("2.00", -6.1, 49.7), ("2.00", -6.0, 48.9)]),
    ([("1.00", -9.0, 50.0), ("2.00", -9.0, 50.0)], [("1.00", -9.0, 50.0), ("2.00", -9.0, 50.0)]),
])
def test_coinciding_labels_merge(labels, kept):
    assert merge_close(labels, x_span=30, y_span=16) == kept
