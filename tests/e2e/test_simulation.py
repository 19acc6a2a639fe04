"""End to end: the bodies move in the real window, trails, halt, erase, setups."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import WORLD, XSession, changed  # noqa: E402

PROGRAM = os.environ.get("GRAVBOX", "gravbox")


def lit(screen):
    return screen.count(*WORLD, lambda p: p != 0)


class SimulationTest(unittest.TestCase):
    def test_bodies_move_trail_halt_erase_and_come_back(self):
        with XSession() as x:
            self.assertTrue(x.caps_lock_is_off())
            x.start(PROGRAM)
            first = x.wait_for(lambda s: lit(s) > 0, "the bodies drawn")
            self.assertLessEqual(lit(first), 15, "one dot per body while trails are off")
            second = x.wait_for(lambda s: s.region(*WORLD) != first.region(*WORLD), "the bodies move")
            self.assertLessEqual(lit(second), 15)

            x.key("t")
            trails = x.wait_for(lambda s: s.count(*WORLD, lambda p: p == 1) > 100, "trail dots left in colour 1")
            dots = [(px, py) for py in range(23, 457) for px in range(23, 457) if trails.at(px, py) == 1]
            cx = sum(d[0] for d in dots) / len(dots)
            cy = sum(d[1] for d in dots) / len(dots)
            self.assertLess(abs(cx - 240) + abs(cy - 240), 40, "the trails gather around the central mass")

            x.key("t", "h")  # trails off again, then halt
            frozen = x.wait_for(changed("HALT", trails), "h lights HALT")
            # "c" changes its button only: once that shows, passes have run, and a
            # simulation that did not halt would have moved the bodies in them.
            x.key("c")
            marked = x.wait_for(changed("COLORS", frozen), "c switches COLORS")
            self.assertEqual(marked.region(*WORLD), frozen.region(*WORLD), "halted: the bodies stand still")

            x.key("e")
            erased = x.wait_for(lambda s: lit(s) == 0, "e erases the world")
            for setup in ("s", "p"):
                x.key(setup, "c")
                marked = x.wait_for(changed("COLORS", erased), "c after " + setup)
                self.assertEqual(lit(marked), 0, "a setup while halted draws nothing")
                x.key("h")
                back = x.wait_for(lambda s: lit(s) > 0, "the bodies come back after the resume")
                self.assertLessEqual(lit(back), 15)
                x.key("h", "e")
                erased = x.wait_for(lambda s: lit(s) == 0 and changed("HALT", back)(s), "halted and erased again")
            x.key("x")


if __name__ == "__main__":
    unittest.main(verbosity=2)
