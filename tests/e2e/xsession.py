"""A private X server for end-to-end tests of the real gravbox window.

Starts Xvfb on a free display, runs the program in it, types with xdotool and
reads the screen back with xwd, as the colour indices of the 16-colour palette.
"""

import array
import os
import signal
import struct
import subprocess
import sys
import tempfile
import time

VGA = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]


# The panel's buttons, by the panel row of their command.
BUTTON_ROWS = {"GAUGES": 1, "TRAILS": 2, "COLORS": 3, "FRICTION": 4, "ERASE": 5, "HALT": 8, "EXIT": 9}
WORLD = (23, 23, 456, 456)  # the inside of the world frame
GAUGES = (461, 19, 603, 161)
PANEL = (464, 306, 561, 449)


def button(name):
    top = 16 * BUTTON_ROWS[name] + 290
    width = 97 if name == "FRICTION" else 66 if name in ("ERASE", "EXIT") else 77
    return (465, top, 464 + width, top + 15)


def gauge_centre(i):
    """The centre of body i's gauge: 4 x 4 cells 36 pixels apart."""
    row, column = divmod(i, 4)
    return 36 * column + 478, 36 * row + 36


def shows_bodies(s, left=0, top=0, scale=1):
    """Whether the inside of the world holds a lit pixel, in the picture shown at (left, top) scaled by scale."""
    x1, y1, x2, y2 = WORLD
    return s.count(left + x1 * scale, top + y1 * scale, left + x2 * scale, top + y2 * scale, lambda p: p != 0) > 0


def changed(name, before):
    """What to wait for: the button's pixels no longer those of the screenshot before."""
    return lambda s: s.region(*button(name)) != before.region(*button(name))


def replay_screen(*events, passes=3):
    """The screen of the headless replay after these keys ("pass:key")."""
    replay = os.environ.get("GRAVBOX_REPLAY", "gravbox-replay")
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "screen.png")
        subprocess.run([replay, "--passes", str(passes), "--png", path, *events], check=True, capture_output=True)
        return read_indexed_png(path)


class Screen:
    """A screenshot: colour index per pixel (-1 for a colour outside the palette)."""

    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    def at(self, x, y):
        return self.pixels[y * self.width + x]

    def region(self, x1, y1, x2, y2):
        return [self.pixels[y * self.width + x1: y * self.width + x2 + 1] for y in range(y1, y2 + 1)]

    def picture(self, left=0, top=0, scale=1):
        """The 640 x 480 picture shown at (left, top) with each pixel scale x scale."""
        return Screen(640, 480, [self.pixels[(top + y * scale) * self.width + left + x * scale]
                                 for y in range(480) for x in range(640)])

    def border_pixels(self, left, top, scale):
        """The colours of every pixel outside the picture shown at (left, top)."""
        right, bottom = left + 640 * scale, top + 480 * scale
        return [p for y in range(self.height) for x, p in enumerate(self.pixels[y * self.width:(y + 1) * self.width])
                if not (left <= x < right and top <= y < bottom)]

    def differing(self, other, area):
        """How many pixels of the area differ from the other screenshot."""
        return sum(1 for ra, rb in zip(self.region(*area), other.region(*area)) for a, b in zip(ra, rb) if a != b)

    def count(self, x1, y1, x2, y2, predicate):
        return sum(1 for row in self.region(x1, y1, x2, y2) for p in row if predicate(p))


def _bits(mask):
    return bin(mask).count("1")


def _shift(mask):
    return (mask & -mask).bit_length() - 1


def palette_at_depth(red_mask, green_mask, blue_mask):
    """The pixel value of each of the 16 colours in a visual with these masks: each channel cut to its bits."""
    masks = (red_mask, green_mask, blue_mask)
    values = {}
    for i, rgb in enumerate(VGA):
        v = 0
        for c, m in zip(rgb, masks):
            v |= (c >> (8 - _bits(m))) << _shift(m)
        values[v] = i
    return values


def parse_xwd(data):
    header = struct.unpack(">25I", data[:100])
    header_size, width, height = header[0], header[4], header[5]
    byte_order, bytes_per_line = header[7], header[12]
    red_mask, green_mask, blue_mask, ncolors = header[14], header[15], header[16], header[19]
    image = data[header_size + 12 * ncolors:]
    # Trust bytes_per_line: some visuals say 24 bits per pixel but store 4 bytes.
    step = max(header[11] // 8, min(4, bytes_per_line // width))
    colour_of = palette_at_depth(red_mask, green_mask, blue_mask)
    used = red_mask | green_mask | blue_mask
    pixels = []
    for y in range(height):
        row = image[y * bytes_per_line: y * bytes_per_line + width * step]
        if step in (2, 4):
            values = array.array("H" if step == 2 else "I", row)
            if (byte_order == 0) != (sys.byteorder == "little"):
                values.byteswap()
        else:
            endian = "little" if byte_order == 0 else "big"
            values = [int.from_bytes(row[x * step: x * step + step], endian) for x in range(width)]
        pixels.extend(colour_of.get(v & used, -1) for v in values)
    return Screen(width, height, pixels)


class XSession:
    """Xvfb on a display of its own; everything started here is stopped on exit."""

    def __init__(self, width=640, height=480, window_manager=False, depth=24):
        self.size = (width, height)
        self.depth = depth
        self.window_manager = window_manager
        self.processes = []

    def __enter__(self):
        # -noreset: a server that resets whenever its last client leaves can refuse
        # the next one that connects during the reset.
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx%d" % (self.size + (self.depth,)),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.processes.append(self.xvfb)
        with os.fdopen(read_end) as f:
            self.number = f.readline().strip()
        if not self.number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + self.number
        self.env = dict(os.environ, DISPLAY=self.display)
        for name in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "SDL_RENDER_SCALE_QUALITY"):
            self.env.pop(name, None)
        if self.window_manager:
            self.processes.append(subprocess.Popen(["openbox"], env=self.env,
                                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            self.wait_for_window_manager()
        return self

    def wait_for_window_manager(self, timeout=30.0):
        """Until the window manager has announced itself and shows a new window:
        openbox announces itself before it handles map requests, and drops those
        that come in between."""
        deadline = time.monotonic() + timeout
        while "window id" not in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False).stdout:
            if time.monotonic() > deadline:
                raise RuntimeError("the window manager did not start on " + self.display)
            time.sleep(0.05)
        while time.monotonic() < deadline:
            probe = subprocess.Popen(["xlogo", "-geometry", "8x8", "-title", "gravbox-wm-probe"], env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                self.wait_for_window("gravbox-wm-probe", timeout=2.0, process=probe)
                return
            except RuntimeError:
                pass
            finally:
                probe.kill()
                probe.wait()
        raise RuntimeError("the window manager on %s maps no window" % self.display)

    def server_files(self):
        """The socket and lock file of this server that are still there."""
        return [f for f in ("/tmp/.X11-unix/X" + self.number, "/tmp/.X%s-lock" % self.number) if os.path.exists(f)]

    def stop_server(self):
        """Stops Xvfb as a session's end does: SIGTERM, upon which it removes its socket and lock."""
        self.xvfb.terminate()
        try:
            self.xvfb.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.xvfb.kill()
            self.xvfb.wait()
            for f in self.server_files():
                os.remove(f)

    def __exit__(self, *exc):
        for p in reversed(self.processes):
            if p is self.xvfb:
                if p.poll() is None:
                    self.stop_server()
            elif p.poll() is None:
                p.kill()
            p.wait()
            for stream in (p.stdout, p.stderr):
                if stream:
                    stream.close()

    def start(self, program, extra_env=None, ignore_sigint=False, ignore_sighup=False):
        """Runs the program and waits for its window."""
        env = dict(self.env, **(extra_env or {}))
        # As a shell starts a background job: with SIGINT ignored; as nohup does: with SIGHUP ignored.
        ignored = [s for s, on in ((signal.SIGINT, ignore_sigint), (signal.SIGHUP, ignore_sighup)) if on]
        preexec = (lambda: [signal.signal(s, signal.SIG_IGN) for s in ignored]) if ignored else None
        p = subprocess.Popen([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             preexec_fn=preexec)
        self.processes.insert(1, p)
        self.wait_for_window(process=p)
        return p

    def wait_for(self, condition, what, timeout=20.0):
        """The first screenshot for which condition holds; fails, naming what did not happen, after timeout s."""
        deadline = time.monotonic() + timeout
        while True:
            shot = self.screenshot()
            if condition(shot):
                return shot
            if time.monotonic() > deadline:
                raise AssertionError("within %.0f s on %s: %s did not happen" % (timeout, self.display, what))
            time.sleep(0.02)

    def wait_for_pictures(self, count=3, timeout=20.0):
        """Until the screen has changed count times from now (the program runs and shows
        new pictures): by then it has taken in every event sent to it before the call."""
        last = self.screenshot()
        for n in range(count):
            last = self.wait_for(lambda s, before=last: s.pixels != before.pixels, "new picture %d" % (n + 1),
                                 timeout)
        return last

    def run(self, *args, check=True):
        r = subprocess.run(list(args), env=self.env, capture_output=True, text=True, timeout=30)
        if check and r.returncode != 0:  # with the tool's own words, which CalledProcessError leaves out
            raise RuntimeError("%s on %s failed, status %d: %s"
                               % (" ".join(args), self.display, r.returncode, r.stderr.strip() or "no message"))
        return r

    def wait_for_window(self, title="gravbox", timeout=30.0, process=None):
        # Generous: a loaded machine (a parallel test run beside a sanitizer build) starts slowly.
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if process is not None and process.poll() is not None:
                error = process.stderr.read().decode(errors="replace") if process.stderr else ""
                raise RuntimeError("%s ended with status %d before its window appeared: %s"
                                   % (title, process.returncode, error))
            r = self.run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % title, check=False)
            if r.returncode == 0 and r.stdout.strip():
                return r.stdout.split()[0]
            time.sleep(0.05)
        raise RuntimeError("the window %s did not appear within %.0f s on %s" % (title, timeout, self.display))

    def wait_for_focus(self, window, timeout=30.0):
        """Until the window manager has given the window the input focus."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            r = self.run("xdotool", "getactivewindow", check=False)
            if r.returncode == 0 and r.stdout.strip() == str(int(window)):
                return
            time.sleep(0.05)
        raise RuntimeError("window %s never got the focus on %s" % (window, self.display))

    def caps_lock_is_off(self):
        return "Caps Lock:   off" in self.run("xset", "q").stdout

    def key(self, *names):
        self.run("xdotool", "key", "--delay", "20", *names)

    def screenshot(self):
        # One retry: under a heavy load xwd has once failed a grab (status 1) that
        # the next one made; a second failure is reported with what xwd said.
        for attempt in (1, 2):
            r = subprocess.run(["xwd", "-root", "-silent"], env=self.env, capture_output=True, timeout=30)
            if r.returncode == 0:
                return parse_xwd(r.stdout)
        raise RuntimeError("xwd -root on %s failed twice, status %d: %s"
                           % (self.display, r.returncode, r.stderr.decode(errors="replace").strip() or "no message"))


def wait_for_exit(process, timeout):
    """The exit status, or None when the process is still running after timeout seconds."""
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def read_indexed_png(path):
    """The colour indices of an indexed-colour PNG (bit depth 1, 2, 4 or 8), as a Screen."""
    import zlib
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file: " + path)
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if colour_type != 3 or interlace != 0:
                raise ValueError("expected a non-interlaced indexed PNG")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8
    previous = bytearray(stride)
    pixels = []
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        bpp = max(1, depth // 8)
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = previous[i]
            up_left = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else up_left)
                line[i] = (line[i] + predictor) & 0xFF
        previous = line
        per_byte = 8 // depth
        for x in range(width):
            byte = line[x // per_byte]
            shift = 8 - depth * (x % per_byte + 1)
            pixels.append((byte >> shift) & ((1 << depth) - 1))
    return Screen(width, height, pixels)
