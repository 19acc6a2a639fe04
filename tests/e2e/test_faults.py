"""End to end: every way the window program ends, and a flood of keys while halted.

Each ending leaves the display as it was: the program's window is gone and
the screen shows only the root window, black under Xvfb.
"""

import ctypes
import ctypes.util
import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import GAUGES, PANEL, WORLD, XSession, button, changed, shows_bodies, wait_for_exit  # noqa: E402

PROGRAM = os.environ.get("GRAVBOX", "gravbox")
# The same window program with a division by zero made at its first pass (a test build).
FAULT_INJECTED = os.environ.get("GRAVBOX_FAULT_INJECTED")



class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def _xlib():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


def _connect(x11, display):
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise RuntimeError("cannot open display " + display)
    return connection


class HeldServer:
    """A connection kept open for the whole session, so that Xvfb never resets
    between two clients (it does when its last client leaves). Without it, on a
    heavily loaded machine about one start in a hundred found no display right
    after a tool had disconnected."""

    def __init__(self, display):
        self.x11 = _xlib()
        self.connection = _connect(self.x11, display)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.x11.XCloseDisplay(self.connection)


def send_wm_delete_window(display, window):
    """What a window manager sends when the user closes a window: a WM_PROTOCOLS
    client message carrying WM_DELETE_WINDOW, sent here through Xlib itself."""
    x11 = _xlib()
    connection = _connect(x11, display)
    event = _XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = 0  # CurrentTime
    sent = x11.XSendEvent(connection, window, 0, 0, ctypes.byref(event))
    x11.XFlush(connection)
    x11.XCloseDisplay(connection)
    if not sent:
        raise RuntimeError("XSendEvent failed")


def close_with_alt_f4(x, p, wid):
    """Alt+F4 to the window manager, again while the program runs: on a loaded machine
    a window manager that has just started may not yet have taken its key bindings."""
    x.wait_for_focus(wid)
    for _ in range(10):
        x.key("alt+F4")
        if wait_for_exit(p, 1.0) is not None:
            return


class FaultPathTest(unittest.TestCase):
    def assertSameRegion(self, a, b, area, message):
        differing = sum(1 for ra, rb in zip(a.region(*area), b.region(*area)) for pa, pb in zip(ra, rb) if pa != pb)
        self.assertEqual(differing, 0, "%s (%d pixels differ)" % (message, differing))

    def assertDisplayRestored(self, x):
        search = x.run("xdotool", "search", "--name", "^gravbox$", check=False)
        self.assertEqual((search.returncode, search.stdout.strip(), search.stderr), (1, "", ""), "the window is gone")
        screen = x.screenshot()
        self.assertEqual(screen.count(0, 0, screen.width - 1, screen.height - 1, lambda p: p != 0), 0,
                         "nothing of the picture is left on the screen")

    def test_each_way_of_ending_exits_cleanly_and_restores_the_display(self):
        cases = [
            ("SIGTERM", False, lambda x, p, wid: p.send_signal(signal.SIGTERM)),
            ("SIGINT", False, lambda x, p, wid: p.send_signal(signal.SIGINT)),
            ("SIGHUP", False, lambda x, p, wid: p.send_signal(signal.SIGHUP)),
            ("the exit key", False, lambda x, p, wid: x.key("x")),
            ("WM_DELETE_WINDOW from a client, no window manager", False,
             lambda x, p, wid: send_wm_delete_window(x.display, int(wid))),
            ("Alt+F4 under openbox", True, close_with_alt_f4),
        ]
        for name, window_manager, end in cases:
            with self.subTest(name), XSession(window_manager=window_manager) as x, HeldServer(x.display):
                p = x.start(PROGRAM)
                wid = x.wait_for_window()
                x.wait_for(shows_bodies, "the bodies on the screen")
                end(x, p, wid)
                self.assertEqual(wait_for_exit(p, 5.0), 0)
                self.assertEqual(p.stderr.read(), b"")
                self.assertDisplayRestored(x)

    @unittest.skipUnless(FAULT_INJECTED, "GRAVBOX_FAULT_INJECTED names no build with an injected fault")
    def test_a_recorded_fault_ends_the_program_at_the_next_recognised_key(self):
        with XSession() as x, HeldServer(x.display):
            self.assertTrue(x.caps_lock_is_off())
            p = x.start(FAULT_INJECTED)
            x.wait_for(shows_bodies, "the bodies on the screen")
            x.key("q", "shift+g", "Up", "F5")
            # Every key that a recognised one could follow ends the program here, so
            # what shows that these were taken is time in the program: new pictures.
            x.wait_for_pictures()
            self.assertIsNone(p.poll(), "keys that are no command leave the fault waiting")

            x.key("g")
            self.assertEqual(wait_for_exit(p, 5.0), 1)
            lines = p.stderr.read().decode().splitlines()
            self.assertEqual(len(lines), 1, lines)
            self.assertIn("arithmetic fault", lines[0])
            self.assertIn("division by zero", lines[0])
            self.assertDisplayRestored(x)

    def test_a_flood_typed_while_halted_loses_no_key(self):
        # Three switch keys typed 50 times each, 150 keys at once: a key lost or
        # taken twice would leave its button flipped. The "f" after each flood,
        # a key not in it, shows that all of it was taken; one more g in the
        # second flood puts GAUGES back.
        flood = ["g", "t", "c"] * 50
        with XSession() as x, HeldServer(x.display):
            self.assertTrue(x.caps_lock_is_off())
            p = x.start(PROGRAM)
            running = x.wait_for(shows_bodies, "the bodies on the screen")
            x.key("h")
            halted = x.wait_for(changed("HALT", running), "h lights HALT")
            x.key("g")
            lit = x.wait_for(changed("GAUGES", halted), "g lights GAUGES")

            x.run("xdotool", "key", "--delay", "0", *(flood + ["f"]))
            after_even = x.wait_for(changed("FRICTION", lit), "the f after the flood")
            for name in ("GAUGES", "TRAILS", "COLORS", "HALT"):
                self.assertSameRegion(after_even, lit, button(name), "50 of each switch key leave %s" % name)

            x.run("xdotool", "key", "--delay", "0", *(flood + ["g", "f"]))
            after_odd = x.wait_for(changed("FRICTION", after_even), "the f after the second flood")
            self.assertSameRegion(after_odd, halted, PANEL, "and one more g puts GAUGES back")

            for s in (lit, after_even, after_odd):
                self.assertSameRegion(s, halted, WORLD, "halted: the bodies stand still")
                self.assertEqual(s.count(*GAUGES, lambda c: c != 0), 0, "halted: no gauge is drawn")
            self.assertIsNone(p.poll())
            x.key("x")
            self.assertEqual(wait_for_exit(p, 5.0), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
