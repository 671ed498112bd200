"""A long native run answers signals, and its handlers see the generator as
plain spins would have left it."""

import random
import signal

import pytest

# A one-cent stake with an unreachable loss floor: the run goes on for ever.
ENDLESS = (0.0005, 0.0, 0.6, 2**30 - 1)

pytestmark = pytest.mark.skipif(not hasattr(signal, "setitimer"), reason="needs setitimer")


@pytest.fixture
def alarm():
    previous = signal.getsignal(signal.SIGALRM)
    yield lambda handler, seconds: (signal.signal(signal.SIGALRM, handler),
                                    signal.setitimer(signal.ITIMER_REAL, seconds))
    signal.setitimer(signal.ITIMER_REAL, 0)
    signal.signal(signal.SIGALRM, previous)


@pytest.mark.parametrize("estimate", [False, True])
def test_an_interrupted_run_leaves_the_generator_consistent(zelvane, probe, alarm, estimate):
    seen = []

    def handler(signum, frame):
        seen.append(random.getstate())
        raise KeyboardInterrupt

    random.seed(8)
    start = random.getstate()
    alarm(handler, 0.02)
    with pytest.raises(KeyboardInterrupt):
        if estimate:
            zelvane.Zelvane_Percentage(*ENDLESS, "u", True)
        else:
            zelvane.Zelvane_Simulator(*ENDLESS)
    end = random.getstate()
    assert seen == [end]
    # The handler saw the generator after a whole number of spins.
    random.setstate(start)
    assert probe.spins_until(random.randint, end, 10**9) is not None


def test_a_handler_drawing_from_the_generator_is_seen(zelvane, alarm):
    drawn = []

    def handler(signum, frame):
        drawn.append(random.getstate())
        random.random()  # moves the generator in the middle of the run
        drawn.append(random.getstate())
        raise KeyboardInterrupt

    random.seed(9)
    alarm(lambda s, f: (random.random(), handler(s, f)), 0.02)
    with pytest.raises(KeyboardInterrupt):
        zelvane.Zelvane_Simulator(*ENDLESS)
    assert random.getstate() == drawn[-1]
