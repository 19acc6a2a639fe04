"""A private X server for end-to-end tests of the real gravbox window.

Starts Xvfb on a free display, runs the program in it, types with xdotool and
reads the screen back with xwd, as the colour indices of the 16-colour palette.
"""

import os
import struct
import subprocess
import tempfile
import time

VGA = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
COLOUR_OF_RGB = {rgb: i for i, rgb in enumerate(VGA)}


class Screen:
    """A screenshot: colour index per pixel (-1 for a colour outside the palette)."""

    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    def at(self, x, y):
        return self.pixels[y * self.width + x]

    def region(self, x1, y1, x2, y2):
        return [self.pixels[y * self.width + x1: y * self.width + x2 + 1] for y in range(y1, y2 + 1)]

    def count(self, x1, y1, x2, y2, predicate):
        return sum(1 for row in self.region(x1, y1, x2, y2) for p in row if predicate(p))


def _channel(value, mask):
    shift = (mask & -mask).bit_length() - 1
    return (value & mask) >> shift


def parse_xwd(data):
    header = struct.unpack(">25I", data[:100])
    header_size, width, height = header[0], header[4], header[5]
    byte_order, bytes_per_line = header[7], header[12]
    red_mask, green_mask, blue_mask, ncolors = header[14], header[15], header[16], header[19]
    image = data[header_size + 12 * ncolors:]
    # Trust bytes_per_line: some visuals say 24 bits per pixel but store 4 bytes.
    step = 4 if bytes_per_line >= 4 * width else 3
    endian = "little" if byte_order == 0 else "big"
    pixels = []
    for y in range(height):
        row = image[y * bytes_per_line: y * bytes_per_line + width * step]
        for x in range(width):
            v = int.from_bytes(row[x * step: x * step + step], endian)
            rgb = (_channel(v, red_mask), _channel(v, green_mask), _channel(v, blue_mask))
            pixels.append(COLOUR_OF_RGB.get(rgb, -1))
    return Screen(width, height, pixels)


class XSession:
    """Xvfb on a display of its own; everything started here is stopped on exit."""

    def __init__(self, width=640, height=480, window_manager=False):
        self.size = (width, height)
        self.window_manager = window_manager
        self.processes = []

    def __enter__(self):
        # -noreset: a server that resets whenever its last client leaves can refuse
        # the next one that connects during the reset.
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % self.size, "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.processes.append(xvfb)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display)
        for name in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "SDL_RENDER_SCALE_QUALITY"):
            self.env.pop(name, None)
        if self.window_manager:
            self.processes.append(subprocess.Popen(["openbox"], env=self.env,
                                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            self.wait_for_window_manager()
        return self

    def wait_for_window_manager(self, timeout=30.0):
        """Until the window manager has announced itself on the root window."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            r = self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
            if "window id" in r.stdout:
                time.sleep(0.2)  # and has taken its key bindings
                return
            time.sleep(0.05)
        raise RuntimeError("the window manager did not start on " + self.display)

    def __exit__(self, *exc):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.kill()
            p.wait()
            for stream in (p.stdout, p.stderr):
                if stream:
                    stream.close()

    def start(self, program, extra_env=None):
        env = dict(self.env, **(extra_env or {}))
        p = subprocess.Popen([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.processes.insert(1, p)
        self.wait_for_window(process=p)
        return p

    def run(self, *args, check=True):
        return subprocess.run(list(args), env=self.env, check=check, capture_output=True, text=True, timeout=30)

    def wait_for_window(self, title="gravbox", timeout=30.0, process=None):
        # Generous: a loaded machine (a parallel test run beside a sanitizer build) starts slowly.
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if process is not None and process.poll() is not None:
                raise RuntimeError("gravbox ended with status %d before its window appeared: %s"
                                   % (process.returncode, process.stderr.read().decode(errors="replace")))
            r = self.run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % title, check=False)
            if r.returncode == 0 and r.stdout.strip():
                return r.stdout.split()[0]
            time.sleep(0.05)
        raise RuntimeError("the gravbox window did not appear within %.0f s on %s" % (timeout, self.display))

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
        data = subprocess.run(["xwd", "-root", "-silent"], env=self.env, check=True,
                              capture_output=True, timeout=30).stdout
        return parse_xwd(data)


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
