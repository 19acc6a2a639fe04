"""End to end: the button panel of the real window, pixel for pixel.

The expected pixels come from the headless replay of the same start-up (the
pictures are drawn by the same code either way); what this checks is that the
window shows exactly the framebuffer, and that the keys light the buttons.
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, read_indexed_png  # noqa: E402

PROGRAM = os.environ.get("GRAVBOX", "gravbox")
REPLAY = os.environ.get("GRAVBOX_REPLAY", "gravbox-replay")

PANEL = (464, 306, 561, 449)
BUTTON_ROWS = {"GAUGES": 1, "TRAILS": 2, "COLORS": 3, "FRICTION": 4, "ERASE": 5, "HALT": 8, "EXIT": 9}


def button(name):
    top = 16 * BUTTON_ROWS[name] + 290
    width = 97 if name == "FRICTION" else 66 if name in ("ERASE", "EXIT") else 77
    return (465, top, 464 + width, top + 15)


def replay_screen(*events):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "panel.png")
        subprocess.run([REPLAY, "--passes", "3", "--png", path, *events], check=True, capture_output=True)
        return read_indexed_png(path)


class PanelTest(unittest.TestCase):
    def test_panel_matches_the_pictures_and_follows_the_keys(self):
        expected_start = replay_screen()
        expected_after = replay_screen("1:g", "2:c")
        with XSession() as x:
            self.assertTrue(x.caps_lock_is_off())
            x.start(PROGRAM)
            time.sleep(0.3)
            self.assertEqual(x.screenshot().region(*PANEL), expected_start.region(*PANEL))

            before = x.screenshot()
            x.key("g", "c")
            time.sleep(0.3)
            after = x.screenshot()
            self.assertEqual(after.region(*PANEL), expected_after.region(*PANEL))
            for name in ("GAUGES", "COLORS"):
                self.assertNotEqual(after.region(*button(name)), before.region(*button(name)), name)
            for name in ("TRAILS", "FRICTION", "ERASE", "HALT", "EXIT"):
                self.assertEqual(after.region(*button(name)), before.region(*button(name)), name)
            x.key("x")


if __name__ == "__main__":
    unittest.main(verbosity=2)
