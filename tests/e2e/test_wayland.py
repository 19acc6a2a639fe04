"""End to end: the window on a Wayland desktop, and that desktop going away.

Weston runs nested in the private X server (its x11 back end), so what it
shows can be read back with xwd like any X screen.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, wait_for_exit  # noqa: E402

PROGRAM = os.environ.get("GRAVBOX", "gravbox")


SOCKET = "gravbox-test"
LONGEST_SOCKET_PATH = 107  # a Unix socket's address: 108 bytes with the path's end


class Weston:
    """A Wayland compositor on its own socket in its own runtime directory;
    with socket_path, in a folder within it so that the socket's path has that many bytes."""

    def __init__(self, x, socket_path=None):
        self.top = self.runtime = tempfile.mkdtemp(prefix="gravbox-wayland-")
        if socket_path is not None:
            self.runtime = os.path.join(self.top, "r" * (socket_path - len(self.top) - 2 - len(SOCKET)))
            os.mkdir(self.runtime, 0o700)
        self.env = {k: v for k, v in x.env.items() if k not in ("WAYLAND_DISPLAY", "XDG_RUNTIME_DIR")}
        self.env["XDG_RUNTIME_DIR"] = self.runtime
        self.process = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--socket=" + SOCKET, "--width=1024", "--height=768",
             "--idle-time=0"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        self.socket = os.path.join(self.runtime, SOCKET)
        while not os.path.exists(self.socket):
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("weston did not start")
            time.sleep(0.05)

    def client_env(self):
        env = dict(self.env, WAYLAND_DISPLAY=SOCKET)
        env.pop("DISPLAY", None)  # Wayland only
        # In the sanitizer build: SDL's Wayland side (libdecor's plugins, fontconfig)
        # keeps memory to the process's end, some of it in plugins already unloaded,
        # which no suppression can name; the X11 tests check the program's own leaks.
        if "LSAN_OPTIONS" in env:
            env["LSAN_OPTIONS"] += ":detect_leaks=0"
        return env

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait()
        shutil.rmtree(self.top, ignore_errors=True)


@unittest.skipUnless(shutil.which("weston"), "needs weston")
class WaylandTest(unittest.TestCase):
    def test_draws_on_wayland_and_ends_with_one_line_when_the_compositor_goes(self):
        with XSession(1024, 768) as x:
            weston = Weston(x)
            try:
                p = subprocess.Popen([PROGRAM], env=weston.client_env(), stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
                x.processes.insert(1, p)
                # The double frame of the world in light cyan, inside weston's output.
                x.wait_for(lambda s: s.count(0, 0, s.width - 1, s.height - 1, lambda c: c == 11) >= 1700,
                           "the world's frame on the Wayland desktop")
                self.assertIsNone(p.poll())
                lost = time.monotonic()
                weston.stop()
                self.assertEqual(wait_for_exit(p, 5.0), 1)
                self.assertLess(time.monotonic() - lost, 1.0, "ends within a second of the compositor's end")
                lines = p.stderr.read().decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn("lost the display 'gravbox-test'", lines[0])
            finally:
                weston.stop()

    def test_a_socket_path_at_the_limit_works_and_one_byte_more_is_one_line(self):
        with XSession(1024, 768) as x:
            weston = Weston(x, socket_path=LONGEST_SOCKET_PATH)
            try:
                self.assertEqual(len(weston.socket), LONGEST_SOCKET_PATH)
                p = subprocess.Popen([PROGRAM], env=weston.client_env(), stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
                x.processes.insert(1, p)
                x.wait_for(lambda s: s.count(0, 0, s.width - 1, s.height - 1, lambda c: c == 11) >= 1700,
                           "the world's frame on a socket whose path is as long as one can be")
                p.terminate()
                self.assertEqual(wait_for_exit(p, 5.0), 0)
                # The same socket named one byte longer: a doubled '/', or the whole path so.
                longer = [dict(weston.client_env(), XDG_RUNTIME_DIR=weston.runtime + "/"),
                          dict(weston.client_env(), WAYLAND_DISPLAY=weston.runtime + "//" + SOCKET)]
                for env, said in zip(longer, (" in XDG_RUNTIME_DIR is 108 bytes long", " is 108 bytes long")):
                    with self.subTest(said):
                        r = subprocess.run([PROGRAM], env=env, capture_output=True, text=True, timeout=10)
                        self.assertEqual(r.returncode, 1)
                        lines = r.stderr.splitlines()
                        self.assertEqual(len(lines), 1, r.stderr)
                        self.assertIn("(its socket path%s, more than the 107 a socket takes)" % said, lines[0])
            finally:
                weston.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
