"""End to end: the real gravbox window under a private X server.

No check here waits a fixed time for the program to act: each waits for a
visible effect, and after keys that must change nothing, a key whose effect is
known is typed and waited for, since the program takes keys in order.
"""

import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import GAUGES, XSession, button, changed, replay_screen, shows_bodies, wait_for_exit  # noqa: E402

PROGRAM = os.environ.get("GRAVBOX", "gravbox")


def halted_and_erased():
    """The screen after "h" and "e": the same in the window whatever ran before them."""
    return replay_screen("1:h", "2:e")


def signal_pending(pid, number):
    """Whether the signal waits, not yet taken by its handler, for the process (Linux /proc)."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(("SigPnd:", "ShdPnd:")) and int(line.split()[1], 16) & (1 << (number - 1)):
                return True
    return False


def processor_seconds(pid):
    """User and system time the process has taken so far (Linux /proc)."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class WindowTest(unittest.TestCase):
    def test_frame_keys_and_exit(self):
        with XSession() as x:
            self.assertTrue(x.caps_lock_is_off())
            p = x.start(PROGRAM)
            s = x.wait_for(shows_bodies, "the first step on the screen")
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
            self.assertEqual(s.count(*GAUGES, lambda c: c != 0), 0, "no gauges at start")

            # Keys that are no command, then "t", whose effect shows that they were all taken.
            x.key("shift+g", "Up", "F5", "KP_Enter", "t")
            after = x.wait_for(changed("TRAILS", s), "t lights TRAILS")
            self.assertEqual(after.region(*button("GAUGES")), s.region(*button("GAUGES")),
                             "Shift+g and extended keys change no button")
            self.assertEqual(after.count(*GAUGES, lambda c: c != 0), 0, "and show no gauge")

            # Alt, Super and Ctrl with a letter are no command either; "c" marks the end.
            x.key("alt+g", "alt+t", "super+g", "ctrl+g", "alt+x", "super+x", "c")
            marked = x.wait_for(changed("COLORS", after), "c switches COLORS")
            for name in ("GAUGES", "TRAILS", "HALT", "FRICTION"):
                self.assertEqual(marked.region(*button(name)), after.region(*button(name)), name)
            self.assertEqual(marked.count(*GAUGES, lambda c: c != 0), 0, "Alt+g and Super+g show no gauge")
            self.assertIsNone(p.poll(), "Alt+x does not end the program")

            sent = time.monotonic()
            x.key("x")
            self.assertEqual(wait_for_exit(p, 5.0), 0)
            self.assertLess(time.monotonic() - sent, 1.0, "ends within a second of the key being sent")
            self.assertEqual(p.stderr.read(), b"", "the program prints nothing when all is well")
            self.assertEqual(p.stdout.read(), b"")

    def test_larger_screens_show_the_picture_scaled_by_whole_pixels_and_centred(self):
        expected = halted_and_erased()
        for (width, height, scale, left, top) in ((1280, 960, 2, 0, 0), (1024, 768, 1, 192, 144),
                                                  (1920, 1080, 2, 320, 60)):
            with self.subTest(size=(width, height)), XSession(width, height) as x:
                x.start(PROGRAM, {"SDL_RENDER_SCALE_QUALITY": "linear"})  # must not blur the picture
                x.wait_for(lambda s: shows_bodies(s, left, top, scale), "the first step on the screen")
                x.key("h", "e")  # halted and erased: the picture holds still
                s = x.wait_for(lambda s: s.picture(left, top, scale).pixels == expected.pixels,
                               "the halted, erased picture")
                self.assertEqual((s.width, s.height), (width, height))
                for (fx, fy) in ((20, 20), (21, 21), (459, 459), (466, 419)):
                    block = {s.at(left + fx * scale + dx, top + fy * scale + dy)
                             for dy in range(scale) for dx in range(scale)}
                    self.assertEqual(block, {expected.at(fx, fy)}, "whole pixels at %s" % ((fx, fy),))
                self.assertEqual(set(s.border_pixels(left, top, scale)), {0} if left or top else set(),
                                 "black around the picture")
                x.key("x")

    def test_the_border_stays_black_under_and_after_other_windows(self):
        # 1920 x 1080: the picture x 2 at (320, 60), a border on every side.
        expected = halted_and_erased()
        for window_manager in (False, True):
            with self.subTest(window_manager=window_manager), \
                    XSession(1920, 1080, window_manager=window_manager) as x:
                under = subprocess.Popen(["xlogo", "-geometry", "1920x1080+0+0"], env=x.env)
                x.processes.insert(1, under)
                x.wait_for_window("xlogo")
                x.start(PROGRAM)
                x.wait_for(lambda s: shows_bodies(s, 320, 60, 2), "the first step on the screen")
                x.key("h", "e")
                x.wait_for(lambda s: s.picture(320, 60, 2).pixels == expected.pixels, "the halted, erased picture")
                self.assertEqual(set(x.screenshot().border_pixels(320, 60, 2)), {0},
                                 "a window under the program does not show in the border")

                over = subprocess.Popen(["xlogo", "-geometry", "1920x1080+0+0"], env=x.env)
                x.processes.insert(1, over)
                x.wait_for(lambda s: set(s.border_pixels(320, 60, 2)) != {0}, "a window over the program")
                over.terminate()
                over.wait()
                s = x.wait_for(lambda s: set(s.border_pixels(320, 60, 2)) == {0},
                               "the border black again once the window has gone", timeout=5.0)
                self.assertEqual(s.picture(320, 60, 2).pixels, expected.pixels, "and the picture whole again")

    def test_a_screen_smaller_than_the_picture_shows_its_top_left(self):
        with XSession(320, 240, window_manager=True) as x:
            p = x.start(PROGRAM)
            # Until the window manager has made the window full screen, it shows the window's middle.
            x.wait_for(lambda s: (s.at(20, 20), s.at(21, 21), s.at(22, 22)) == (11, 0, 11) and shows_bodies(s),
                       "the frame's corner at the top left, and the bodies")
            self.assertIsNone(p.poll(), "drawing on a surface smaller than the picture")
            x.key("x")
            self.assertEqual(wait_for_exit(p, 5.0), 0)
            self.assertEqual(p.stderr.read(), b"")

    def test_colour_depths(self):
        expected = halted_and_erased()
        for depth in (16, 15):
            with self.subTest(depth=depth), XSession(depth=depth) as x:
                p = x.start(PROGRAM)
                x.wait_for(shows_bodies, "the first step on the screen")
                x.key("h", "e")
                x.wait_for(lambda s: s.pixels == expected.pixels, "every pixel in its palette colour")
                x.key("x")
                self.assertEqual(wait_for_exit(p, 5.0), 0)
        with XSession(depth=8) as x:
            r = subprocess.run([PROGRAM], env=x.env, capture_output=True, text=True, timeout=30)
            self.assertEqual(r.returncode, 1)
            lines = r.stderr.splitlines()
            self.assertEqual(len(lines), 1, r.stderr)
            self.assertIn("15, 16, 24 or 32 bits", lines[0])
            self.assertNotIn("report", lines[0])

    def test_no_display_is_one_clear_line_and_status_one(self):
        cases = [
            ({}, "no desktop session found: DISPLAY and WAYLAND_DISPLAY are not set"),
            ({"DISPLAY": ""}, "no desktop session found: DISPLAY is empty"),
            ({"DISPLAY": ":97"}, "':97' (no X server answers there"),
            # Shown quoted, with what a terminal would act on made harmless.
            ({"DISPLAY": "\x1b[2J:97\n"}, "'?[2J:97?'"),
            # UTF-8 as it is written; a mark that turns the text's direction, or a C1 control, is not.
            ({"DISPLAY": ":97\u00e9\u202e\u009b"}, "':97\u00e9??' (no X server"),
            # A long one is cut short, so that the line stays readable, with its size.
            ({"DISPLAY": ":9" + "7" * 100}, "':9" + "7" * 64 + "...' (102 bytes) (no X server"),
            # A Wayland display that is not there makes libwayland complain on its own: still one line.
            ({"DISPLAY": ":97", "WAYLAND_DISPLAY": "wayland-97"}, "'wayland-97'"),
        ]
        for env_change, named in cases:
            with self.subTest(env_change):
                env = {k: v for k, v in os.environ.items()
                       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR")}
                env.update(env_change)
                started = time.monotonic()
                r = subprocess.run([PROGRAM], env=env, capture_output=True, text=True, timeout=10)
                self.assertLess(time.monotonic() - started, 1.0, "reported within a second of the start")
                self.assertEqual(r.returncode, 1)
                lines = r.stderr.splitlines()
                self.assertEqual(len(lines), 1, r.stderr)
                self.assertIn("display", lines[0])
                self.assertIn("DISPLAY", lines[0])
                self.assertIn(named, lines[0], "names the display it could not reach, or why none")
                self.assertNotIn("not available", lines[0], "SDL's words, which read as a build without X11")
                self.assertTrue(all(" " <= c <= "~" or c > "\u009f" for c in lines[0]), repr(lines[0]))

    def test_an_argument_is_refused_before_the_display_is_touched(self):
        # With a live display: a program that took the argument would open its window and run on.
        with XSession() as x:
            for args in (["--help"], ["-h"], ["x"], [""], ["--time", "5", "1:g"]):
                with self.subTest(args=args):
                    r = subprocess.run([PROGRAM, *args], env=x.env, capture_output=True, text=True, timeout=10)
                    self.assertEqual(r.returncode, 2)
                    self.assertEqual(r.stderr, "gravbox takes no arguments; see gravbox(6) and gravbox-replay --help\n")
                    self.assertEqual(r.stdout, "")
            self.assertEqual(x.run("xdotool", "search", "--name", "^gravbox$", check=False).stdout, "",
                             "no window was opened")

    def test_sigterm_sigint_and_sighup_end_cleanly_running_or_halted(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            for halt in (False, True):
                with self.subTest(signal=sig, halted=halt), XSession() as x:
                    # SIGINT ignored, as for a job started with & from a script: the program's own handler counts.
                    p = x.start(PROGRAM, ignore_sigint=True)
                    s = x.wait_for(shows_bodies, "the first step on the screen")
                    if halt:
                        x.key("h")
                        x.wait_for(changed("HALT", s), "h lights HALT")
                    sent = time.monotonic()
                    p.send_signal(sig)
                    self.assertEqual(wait_for_exit(p, 5.0), 0)
                    self.assertLess(time.monotonic() - sent, 1.0, "ends within a second of the signal")
                    self.assertEqual(p.stderr.read(), b"")

    def test_a_halted_program_leaves_the_core_idle_and_still_takes_keys(self):
        with XSession() as x:
            p = x.start(PROGRAM)
            running = x.wait_for(shows_bodies, "the first step on the screen")
            x.key("h")
            halted = x.wait_for(changed("HALT", running), "h lights HALT")
            # Processor time over a second of wall time: a spinning loop takes all of it.
            cpu_before, wall_before = processor_seconds(p.pid), time.monotonic()
            while time.monotonic() - wall_before < 1.0:
                time.sleep(0.1)
            share = (processor_seconds(p.pid) - cpu_before) / (time.monotonic() - wall_before)
            self.assertLess(share, 0.25, "halted, the program waits for events instead of polling")
            x.key("g")
            x.wait_for(changed("GAUGES", halted), "a key typed while halted takes effect")
            x.key("x")
            self.assertEqual(wait_for_exit(p, 5.0), 0)

    def test_a_second_signal_ends_a_program_stuck_on_its_display(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig), XSession() as x:
                p = x.start(PROGRAM)
                x.wait_for(shows_bodies, "the first step on the screen")
                x.xvfb.send_signal(signal.SIGSTOP)  # a display that no longer answers
                try:
                    p.send_signal(sig)
                    deadline = time.monotonic() + 5.0
                    while signal_pending(p.pid, sig) and time.monotonic() < deadline:
                        time.sleep(0.01)
                    sent = time.monotonic()
                    p.send_signal(sig)
                    self.assertEqual(wait_for_exit(p, 5.0), -sig)
                    self.assertLess(time.monotonic() - sent, 1.0, "ends within a second of the second signal")
                finally:
                    x.xvfb.send_signal(signal.SIGCONT)

    def test_sighup_left_ignored_by_nohup_stays_ignored(self):
        with XSession() as x:
            p = x.start(PROGRAM, ignore_sighup=True)
            s = x.wait_for(shows_bodies, "the first step on the screen")
            p.send_signal(signal.SIGHUP)
            # A program that took the signal would end before it took the key.
            x.key("g")
            x.wait_for(changed("GAUGES", s), "g after SIGHUP lights GAUGES")
            self.assertIsNone(p.poll())
            x.key("x")
            self.assertEqual(wait_for_exit(p, 5.0), 0)

    def test_a_lost_display_ends_the_program_with_one_line(self):
        for halt in (False, True):
            with self.subTest(halted=halt), XSession() as x:
                p = x.start(PROGRAM)
                s = x.wait_for(shows_bodies, "the first step on the screen")
                if halt:
                    x.key("h")
                    x.wait_for(changed("HALT", s), "h lights HALT")
                lost = time.monotonic()
                x.stop_server()
                self.assertEqual(wait_for_exit(p, 5.0), 1)
                self.assertLess(time.monotonic() - lost, 1.0, "ends within a second of the server's end")
                lines = p.stderr.read().decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn("lost the display '%s'" % x.display, lines[0])

    def test_a_display_lost_during_start_up_is_one_line_too(self):
        # The server ends while SDL starts and makes the window (the first ~130 ms),
        # before any picture. Killed before the program connects, it could not
        # open the display, which its own line says instead.
        for sig, delay in ((signal.SIGKILL, 0.0), (signal.SIGKILL, 0.01), (signal.SIGKILL, 0.03),
                           (signal.SIGKILL, 0.06), (signal.SIGKILL, 0.1), (signal.SIGKILL, 0.15),
                           (signal.SIGTERM, 0.03), (signal.SIGTERM, 0.1)):
            with self.subTest(signal=sig, delay=delay), XSession() as x:
                p = subprocess.Popen([PROGRAM], env=x.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                x.processes.insert(1, p)
                time.sleep(delay)
                x.xvfb.send_signal(sig)
                x.xvfb.wait()
                for f in x.server_files():  # SIGKILL leaves them
                    os.remove(f)
                self.assertEqual(wait_for_exit(p, 5.0), 1)
                lines = p.stderr.read().decode(errors="replace").splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertRegex(lines[0], r"^gravbox: (lost the display|cannot open a window on the display) '%s' "
                                 % x.display)

    def test_a_session_leaves_no_server_socket_behind(self):
        with XSession(window_manager=True) as x:
            p = x.start(PROGRAM)
            self.assertNotEqual(x.server_files(), [], "the server's socket while it runs")
        self.assertEqual(wait_for_exit(p, 5.0), -signal.SIGKILL)
        self.assertEqual(x.server_files(), [], "no socket or lock file left in /tmp")


if __name__ == "__main__":
    unittest.main(verbosity=2)
