"""End to end: the bodies move in the real window, trails, halt, erase, setups."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession  # noqa: E402

PROGRAM = os.environ.get("GRAVBOX", "gravbox")
INSIDE = (23, 23, 456, 456)  # the inside of the world frame


def lit(screen):
    return screen.count(*INSIDE, lambda p: p != 0)


class SimulationTest(unittest.TestCase):
    def test_bodies_move_trail_halt_erase_and_come_back(self):
        with XSession() as x:
            self.assertTrue(x.caps_lock_is_off())
            x.start(PROGRAM)
            time.sleep(0.3)
            first = x.screenshot()
            time.sleep(0.2)
            second = x.screenshot()
            self.assertGreater(lit(first), 0, "the bodies are drawn")
            self.assertLessEqual(lit(first), 15, "one dot per body while trails are off")
            self.assertLessEqual(lit(second), 15)
            self.assertNotEqual(first.region(*INSIDE), second.region(*INSIDE), "the bodies move")

            x.key("t")
            time.sleep(0.5)
            trails = x.screenshot()
            blue = trails.count(*INSIDE, lambda p: p == 1)
            self.assertGreater(blue, 100, "trail dots are left in colour 1")
            dots = [(px, py) for py in range(23, 457) for px in range(23, 457) if trails.at(px, py) == 1]
            cx = sum(d[0] for d in dots) / len(dots)
            cy = sum(d[1] for d in dots) / len(dots)
            self.assertLess(abs(cx - 240) + abs(cy - 240), 40, "the trails gather around the central mass")

            x.key("t", "h")  # trails off again, then halt
            time.sleep(0.2)
            frozen = x.screenshot()
            time.sleep(1.0)
            self.assertEqual(x.screenshot().pixels, frozen.pixels, "halted: nothing changes")

            x.key("e")
            time.sleep(0.2)
            self.assertEqual(lit(x.screenshot()), 0, "erased while halted: the world stays empty")

            for setup in ("s", "p"):
                x.key(setup)
                time.sleep(0.2)
                self.assertEqual(lit(x.screenshot()), 0, "a setup while halted draws nothing")
                x.key("h")
                time.sleep(0.3)
                back = lit(x.screenshot())
                self.assertGreater(back, 0, "the bodies come back after the resume")
                self.assertLessEqual(back, 15)
                x.key("h", "e")
                time.sleep(0.2)
            x.key("x")


if __name__ == "__main__":
    unittest.main(verbosity=2)
