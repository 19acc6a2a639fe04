"""End to end: the heading gauges in the real window."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import GAUGES, XSession, gauge_centre, shows_bodies  # noqa: E402

PROGRAM = os.environ.get("GRAVBOX", "gravbox")


class GaugesTest(unittest.TestCase):
    def test_fifteen_gauges_with_needles_in_the_bodies_colours(self):
        with XSession() as x:
            self.assertTrue(x.caps_lock_is_off())
            x.start(PROGRAM)
            # The first step would draw the gauges if they were on at start.
            first = x.wait_for(shows_bodies, "the first step on the screen")
            self.assertEqual(first.count(*GAUGES, lambda p: p != 0), 0, "no gauges at start")
            x.key("g")
            # One step draws all fifteen: once any is on the screen, all are.
            s = x.wait_for(lambda s: s.count(*GAUGES, lambda p: p != 0) > 0, "g shows the gauges")
            for i in range(15):
                cx, cy = gauge_centre(i)
                outline = [s.at(cx + d, cy - 17) for d in range(-17, 18)] + \
                          [s.at(cx + d, cy + 17) for d in range(-17, 18)] + \
                          [s.at(cx - 17, cy + d) for d in range(-17, 18)] + \
                          [s.at(cx + 17, cy + d) for d in range(-17, 18)]
                self.assertEqual(set(outline), {15}, "white outline of gauge %d" % i)
                colour = 15 - i  # body colours are on at start
                self.assertEqual(s.at(cx, cy), colour, "needle of gauge %d starts at its centre" % i)
                face = s.count(cx - 16, cy - 16, cx + 16, cy + 16, lambda p: p != 0)
                needle = s.count(cx - 16, cy - 16, cx + 16, cy + 16, lambda p: p == colour)
                self.assertEqual(face, needle, "the face holds only the needle of gauge %d" % i)
                self.assertGreaterEqual(needle, 7, "a needle of length 8 for gauge %d" % i)
            cx, cy = gauge_centre(15)
            self.assertEqual(s.count(cx - 17, cy - 17, cx + 17, cy + 17, lambda p: p != 0), 0,
                             "the sixteenth cell stays empty")
            x.key("x")


if __name__ == "__main__":
    unittest.main(verbosity=2)
