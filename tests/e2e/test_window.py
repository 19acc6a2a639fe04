"""End to end: the real gravbox window under a private X server."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, wait_for_exit  # noqa: E402

PROGRAM = os.environ.get("GRAVBOX", "gravbox")

# The world, the gauges and the panel; anything else stays black.
PANEL = (464, 290, 561, 449)


class WindowTest(unittest.TestCase):
    def test_frame_keys_and_exit(self):
        with XSession() as x:
            self.assertTrue(x.caps_lock_is_off())
            p = x.start(PROGRAM)
            time.sleep(0.3)
            s = x.screenshot()
            for a in range(20, 460):
                for (px, py) in ((a, 20), (a, 459), (20, a), (459, a)):
                    self.assertEqual(s.at(px, py), 11, (px, py))
            for a in range(22, 458):
                for (px, py) in ((a, 22), (a, 457), (22, a), (457, a)):
                    self.assertEqual(s.at(px, py), 11, (px, py))
            for a in range(21, 459):
                for (px, py) in ((a, 21), (a, 458), (21, a), (458, a)):
                    self.assertEqual(s.at(px, py), 0, (px, py))
            self.assertEqual(s.at(19, 19), 0)
            self.assertEqual(s.at(460, 460), 0)

            before = s.region(*PANEL)
            gauges_before = s.region(461, 19, 603, 161)
            x.key("shift+g", "Up", "F5")
            time.sleep(0.3)
            after = x.screenshot()
            self.assertEqual(after.region(*PANEL), before, "Shift+g and extended keys change no button")
            self.assertEqual(after.region(461, 19, 603, 161), gauges_before, "and show no gauge")
            self.assertIsNone(p.poll())

            started = time.monotonic()
            x.key("x")
            status = wait_for_exit(p, 1.0)
            self.assertEqual(status, 0)
            self.assertLess(time.monotonic() - started, 1.0)
            self.assertEqual(p.stderr.read(), b"", "the program prints nothing when all is well")
            self.assertEqual(p.stdout.read(), b"")

    def test_larger_screens_show_the_picture_scaled_by_whole_pixels_and_centred(self):
        for (width, height, scale, left, top) in ((1280, 960, 2, 0, 0), (1024, 768, 1, 192, 144),
                                                  (1920, 1080, 2, 320, 60)):
            with XSession(width, height) as x:
                x.start(PROGRAM, {"SDL_RENDER_SCALE_QUALITY": "linear"})  # must not blur the picture
                x.key("h")  # halted: the picture holds still
                time.sleep(0.4)
                s = x.screenshot()
                self.assertEqual((s.width, s.height), (width, height))
                for (fx, fy, colour) in ((20, 20, 11), (21, 21, 0), (22, 300, 11), (459, 459, 11),
                                         (466, 419, 8), (458, 100, 0)):
                    for dy in range(scale):
                        for dx in range(scale):
                            self.assertEqual(s.at(left + fx * scale + dx, top + fy * scale + dy), colour,
                                             (width, fx, fy))
                border = [s.at(px, py) for px in range(width) for py in (0, height - 1)
                          if not (left <= px < left + 640 * scale)]
                self.assertEqual(set(border) - {0}, set(), "black around the picture")
                x.key("x")

    def test_no_display_is_one_clear_line_and_status_one(self):
        for env_change in ({"DISPLAY": None}, {"DISPLAY": ":97"}):
            env = dict(os.environ)
            for k in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
                env.pop(k, None)
            if env_change["DISPLAY"]:
                env["DISPLAY"] = env_change["DISPLAY"]
            started = time.monotonic()
            r = subprocess.run([PROGRAM], env=env, capture_output=True, text=True, timeout=10)
            self.assertLess(time.monotonic() - started, 1.0)
            self.assertEqual(r.returncode, 1, env_change)
            lines = r.stderr.splitlines()
            self.assertEqual(len(lines), 1, r.stderr)
            self.assertIn("display", lines[0])
            self.assertIn("DISPLAY", lines[0])

    def test_sigterm_and_sigint_end_cleanly(self):
        import signal
        for sig in (signal.SIGTERM, signal.SIGINT):
            with XSession() as x:
                p = x.start(PROGRAM)
                p.send_signal(sig)
                self.assertEqual(wait_for_exit(p, 2.0), 0, sig)


if __name__ == "__main__":
    unittest.main(verbosity=2)
