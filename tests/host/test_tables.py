"""The commands' tables: columns under their headings, each heading's rule
no longer than it."""
from zelvane_host.utils.wording import table


def test_each_heading_is_underlined_by_its_own_length():
    text = table([("", "Goal %", "Method"), ("best", "52.57 ± 0.31", "sampled"),
                  ("", "1.00", "exact")])
    heading, rule, *rows = text.splitlines()
    assert rule == "      ------        ------"
    for name in ("Goal %", "Method"):
        at = heading.index(name)
        assert rule[at:at + len(name)] == "-" * len(name)
        assert rule[at + len(name):at + len(name) + 1] in ("", " ")
    assert rows[0].index("sampled") == heading.index("Method")
