"""The GIF as viewers decode it: every frame of runs with trails, gauges, colours,
captures, scatter and erase, every pass or every tenth or hundredth, decoded by
PIL and by ImageMagick, is the screen after its pass (the replay's own PNG of
that pass), shown for the frame's delay."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

try:
    from PIL import Image, ImageSequence
except ImportError:
    sys.exit("test_gif_frames: needs PIL (Debian's python3-pil: .ci/install-deps test)")

REPLAY = os.environ.get("GRAVBOX_REPLAY", "gravbox-replay")
CONVERT = "/usr/bin/convert"  # ImageMagick's, as Debian installs it
SIZE = (640, 480)
DELAY_CS = 2

# (name, the replay's arguments, every): the frames show passes every, 2 every, ... and the last.
RUNS = (
    # A frame every pass: bodies of one pixel moving, each erased and drawn again.
    ("orbits", ["--time", "43200", "--passes", "30"], 1),
    # Trails pile up, the gauges come and go, the colours change.
    ("trails-gauges-colours", ["--time", "1234.5", "--passes", "400", "20:t", "150:g", "300:c", "350:g"], 10),
    # Scatter, halt, erase while halted, resume.
    ("scatter-erase", ["--time", "5000.25", "--passes", "3000", "10:s", "800:t", "1000:h", "1200:e",
                       "1300:h", "2500:s"], 100),
    # Friction: bodies captured by the central mass and thrown out again.
    ("captures", ["--time", "43200", "--passes", "20000", "10:f", "12000:t", "16000:g"], 1000),
)


def replay(*args, cwd):
    r = subprocess.run([REPLAY, *args], cwd=cwd, capture_output=True, text=True, check=False)
    if r.returncode != 0:
        raise AssertionError(f"gravbox-replay {' '.join(args)}: {r.returncode}: {r.stderr.strip()}")
    return r


def with_passes(args, passes):
    """The same run cut to `passes` passes: a key after the last pass would be an error."""
    out = []
    for a in args:
        pass_of_key = a.split(":", 1)[0]
        if not (":" in a and pass_of_key.isdigit() and int(pass_of_key) > passes):
            out.append(a)
    out[out.index("--passes") + 1] = str(passes)
    return out


def passes_of(args):
    return int(args[args.index("--passes") + 1])


def pil_frames(path):
    """(RGB bytes, delay in hundredths) of each frame, as PIL shows it."""
    with Image.open(path) as gif:
        return [(f.convert("RGB").tobytes(), f.info.get("duration", 0) // 10) for f in ImageSequence.Iterator(gif)]


def imagemagick_frames(path):
    """The same, as ImageMagick shows it: each frame over the ones before."""
    pixels = subprocess.run([CONVERT, path, "-coalesce", "-depth", "8", "rgb:-"], capture_output=True,
                            check=True).stdout
    delays = subprocess.run([CONVERT, path, "-format", "%T\n", "info:"], capture_output=True, text=True,
                            check=True).stdout.split()
    frame = SIZE[0] * SIZE[1] * 3
    if len(pixels) != frame * len(delays):
        raise AssertionError(f"ImageMagick gave {len(pixels)} bytes for {len(delays)} frames")
    return [(pixels[i * frame:(i + 1) * frame], int(d)) for i, d in enumerate(delays)]


class GifFramesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.access(CONVERT, os.X_OK):
            raise AssertionError(f"{CONVERT} is missing: ImageMagick (Debian's imagemagick: .ci/install-deps test)")
        cls.folder = tempfile.mkdtemp(prefix="gravbox-gif-frames-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def screens(self, args, frame_passes):
        """The RGB picture of the screen after each of these passes, from the replay's PNG."""
        out = []
        for p in frame_passes:
            replay(*with_passes(args, p), "--png", "screen.png", cwd=self.folder)
            with Image.open(os.path.join(self.folder, "screen.png")) as png:
                out.append(png.convert("RGB").tobytes())
        return out

    def test_every_frame_is_the_screen_of_its_pass_in_each_decoder(self):
        for name, args, every in RUNS:
            with self.subTest(run=name):
                gif = os.path.join(self.folder, name + ".gif")
                replay(*args, "--gif", gif, "--every", str(every), cwd=self.folder)
                passes = passes_of(args)
                frame_passes = list(range(every, passes + 1, every))
                if frame_passes[-1] != passes:
                    frame_passes.append(passes)
                screens = self.screens(args, frame_passes)
                for decoder, frames in (("PIL", pil_frames(gif)), ("ImageMagick", imagemagick_frames(gif))):
                    self.assertEqual(len(frames), len(frame_passes), f"{decoder}: the frames of {name}")
                    for (picture, delay), screen, p in zip(frames, screens, frame_passes):
                        self.assertEqual(delay, DELAY_CS, f"{decoder}, {name}: the delay of the frame of pass {p}")
                        self.assertTrue(picture == screen,
                                        f"{decoder}, {name}: the frame of pass {p} is not the screen after it")


if __name__ == "__main__":
    unittest.main()
