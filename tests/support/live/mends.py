"""Runs a mend's test on the native run, on the transcription, and on the
transcription without that mend, where it must fail."""

import pytest

from support.live.reference import ALL_MENDS


def against(mend):
    return pytest.mark.parametrize("impl, mends", [
        ("native", ALL_MENDS),
        ("reference", ALL_MENDS),
        pytest.param("reference", ALL_MENDS - {mend},
                     marks=pytest.mark.xfail(strict=True, reason=f"behaviour without {mend}")),
    ], ids=["native", "transcription", f"without-{mend}"])
