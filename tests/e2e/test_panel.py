"""End to end: the button panel of the real window, pixel for pixel.

The expected pixels come from the headless replay of the same start-up (the
pictures are drawn by the same code either way); what this checks is that the
window shows exactly the framebuffer, and that the keys light the buttons.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import PANEL, XSession, button, replay_screen  # noqa: E402

PROGRAM = os.environ.get("GRAVBOX", "gravbox")


class PanelTest(unittest.TestCase):
    def test_panel_matches_the_pictures_and_follows_the_keys(self):
        expected_start = replay_screen()
        expected_after = replay_screen("1:g", "2:c")
        with XSession() as x:
            self.assertTrue(x.caps_lock_is_off())
            x.start(PROGRAM)
            before = x.wait_for(lambda s: s.region(*PANEL) == expected_start.region(*PANEL),
                                "the start-up panel, pixel for pixel")
            x.key("g", "c")
            after = x.wait_for(lambda s: s.region(*PANEL) == expected_after.region(*PANEL),
                               "the panel after g and c, pixel for pixel")
            for name in ("GAUGES", "COLORS"):
                self.assertNotEqual(after.region(*button(name)), before.region(*button(name)), name)
            for name in ("TRAILS", "FRICTION", "ERASE", "HALT", "EXIT"):
                self.assertEqual(after.region(*button(name)), before.region(*button(name)), name)
            x.key("x")


if __name__ == "__main__":
    unittest.main(verbosity=2)
