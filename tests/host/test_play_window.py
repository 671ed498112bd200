"""A run shown in a window: the run is told in full before the window
holds the command, and the window says what it is and how to finish."""
import subprocess
import sys

import pytest

from support.host.cli_runs import cli_env, has_entry_point

# The command line with pyplot's show replaced by one that tells, on the
# same output, what it was asked to show: no display server is needed.
WITH_SHOW_TOLD = """
import sys
from matplotlib import pyplot
def show():
    titles = [pyplot.figure(n).canvas.manager.get_window_title() for n in pyplot.get_fignums()]
    print("SHOWN:", titles, flush=True)
pyplot.show = show
from zelvane_host.cli import main
sys.exit(main(sys.argv[1:]))
"""


@pytest.mark.skipif(not has_entry_point("Zelvane_Strategy"),
                    reason="the built Zelvane has no Zelvane_Strategy")
@pytest.mark.parametrize("window", [True, False])
def test_summary_comes_before_the_window(tmp_path, window):
    env = cli_env({"DISPLAY": ":99", "MPLBACKEND": "Agg"})
    argv = ["play", "--data-dir", str(tmp_path / "data")] + ([] if window else ["--no-window"])
    done = subprocess.run([sys.executable, "-c", WITH_SHOW_TOLD, *argv], cwd=tmp_path, env=env,
                          capture_output=True, text=True, timeout=240)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    shown = [i for i, line in enumerate(lines) if line.startswith("SHOWN:")]
    if not window:
        assert not shown
        return
    (at,) = shown
    plot = next(i for i, line in enumerate(lines) if line.startswith("Plot:"))
    run = lines[plot].rsplit("/", 1)[1].removesuffix(".png")
    assert at > plot  # every line of the summary, paths included, before
    assert lines[at] == f"SHOWN: ['Zelvane balance graph, run {run}: close this window to finish']"
    assert "close this window to finish" in lines[at - 1]
