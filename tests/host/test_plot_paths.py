"""A plot's path as the command tells it is the file it wrote."""
import pytest

from support.host.cli_runs import has_entry_point, run_cli, summary_value

PNG = b"\x89PNG\r\n\x1a\n"
NEEDS_SEARCH = pytest.mark.skipif(not has_entry_point("Zelvane_Optimal_Base_Unit"),
                                  reason="the built Zelvane has no Zelvane_Optimal_Base_Unit")


@pytest.mark.parametrize("command", [pytest.param("best-unit", marks=NEEDS_SEARCH), "advise"])
@pytest.mark.parametrize("given, written", [("xnoext", "xnoext.png"), ("odds.png", "odds.png")])
def test_a_command_tells_the_plot_it_wrote(tmp_path, command, given, written):
    done = run_cli(command, "--live-runs", 1000, "--plot", given, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert summary_value(done.stdout, "Plot") == written
    assert (tmp_path / written).read_bytes()[:8] == PNG
    assert sorted(p.name for p in tmp_path.iterdir()) == [written]
