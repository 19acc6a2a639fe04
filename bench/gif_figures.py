#!/usr/bin/env python3
"""The GIF's figures: how much slower gravbox-replay runs with --gif than
without any output, and how large its files are. With --old, the same for
another build in turns with this one (on a shared machine the two then meet
the same load), and whether both builds' GIFs decode to the same frames with
the same delays in PIL and ImageMagick (and in the two alike).

  bench/gif_figures.py build/gravbox-replay [--old OTHER] [--turns N]
"""

import argparse
import hashlib
import os
import subprocess
import sys
import tempfile
import time

# (--every, passes): the ratios that BENCHMARKS.md holds.
TIMED = ((1, 100_000), (10, 1_000_000))
# (name, arguments, every): the runs whose files are compared, none of more
# than a thousand frames (ImageMagick holds them all at once).
SIZED = (
    ("orbits", ["--time", "43200", "--passes", "1000"], 1),
    ("orbits", ["--time", "43200", "--passes", "3000"], 10),
    ("orbits", ["--time", "43200", "--passes", "3000"], 100),
    ("trails-gauges-colours", ["--time", "1234.5", "--passes", "1000", "100:t", "500:g", "800:c"], 1),
    ("trails-gauges", ["--time", "1234.5", "--passes", "3000", "100:t", "1500:g"], 10),
    ("friction-captures", ["--time", "43200", "--passes", "20000", "10:f", "12000:t", "16000:g"], 20),
    ("friction-captures", ["--time", "43200", "--passes", "20000", "10:f", "12000:t", "16000:g"], 100),
    ("scatter-erase", ["--time", "5000.25", "--passes", "6000", "10:s", "800:t", "1000:h", "1200:e", "1300:h",
                       "2500:s", "4000:h", "4001:p", "4002:h", "5000:g"], 10),
)


def seconds(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def span(values, digits=1):
    return f"{min(values):.{digits}f}–{max(values):.{digits}f}"


def timings(binaries, turns, folder):
    print("| build | --every | passes | without output (s) | with --gif (s) | ratio |")
    print("| --- | --- | --- | --- | --- | --- |")
    for every, passes in TIMED:
        plain = {b: [] for b in binaries}
        gif = {b: [] for b in binaries}
        base = ["--time", "43200", "--passes", str(passes)]
        for _ in range(turns):
            for b in binaries:  # in turns: the builds meet the same load
                plain[b].append(seconds([b, *base]))
                gif[b].append(seconds([b, *base, "--gif", os.path.join(folder, "timed.gif"), "--every", str(every)]))
        for b in binaries:
            ratios = [g / p for g, p in zip(gif[b], plain[b])]
            print(f"| {b} | {every} | {passes} | {span(plain[b], 3)} | {span(gif[b], 2)} | {span(ratios)} |")


def decoded(path, folder):
    """A digest of each frame's RGB picture and its delay in hundredths, as PIL and as ImageMagick show it."""
    from PIL import Image, ImageSequence  # Debian's python3-pil
    with Image.open(path) as gif:
        pil = [(hashlib.sha1(f.convert("RGB").tobytes()).hexdigest(), str(f.info.get("duration") // 10))
               for f in ImageSequence.Iterator(gif)]
    # Debian's ImageMagick caps its pixel cache at 1 GiB: a thousand frames need
    # more, and beyond the cap it gives wrong frames, not an error.
    policy = os.path.join(folder, "policy.xml")
    with open(policy, "w", encoding="utf-8") as f:
        f.write('<policymap><policy domain="resource" name="memory" value="2GiB"/>'
                '<policy domain="resource" name="map" value="4GiB"/><policy domain="resource" name="area" value="64GP"/>'
                '<policy domain="resource" name="disk" value="64GiB"/></policymap>\n')
    environment = dict(os.environ, MAGICK_CONFIGURE_PATH=folder)
    delays = subprocess.run(["/usr/bin/convert", path, "-format", "%T\n", "info:"], capture_output=True, text=True,
                            check=True, env=environment).stdout.split()
    frames = subprocess.Popen(["/usr/bin/convert", path, "-coalesce", "-depth", "8", "rgb:-"], stdout=subprocess.PIPE,
                              env=environment)
    magick = [(hashlib.sha1(frames.stdout.read(640 * 480 * 3)).hexdigest(), d) for d in delays]
    if frames.stdout.read(1) or frames.wait() != 0:
        raise RuntimeError(f"ImageMagick could not decode {path}")
    return pil, magick


def sizes(new, old, folder):
    print("| run | --every | frames | bytes | bytes before | ÷ before | same frames |")
    print("| --- | --- | --- | --- | --- | --- | --- |")
    for name, args, every in SIZED:
        files = {}
        for label, b in (("new", new), ("old", old)):
            if b is None:
                continue
            files[label] = os.path.join(folder, f"{name}-{every}-{label}.gif")
            subprocess.run([b, *args, "--gif", files[label], "--every", str(every)], stdout=subprocess.DEVNULL,
                           check=True)
        passes = int(args[args.index("--passes") + 1])
        frames = -(-passes // every)
        size = os.path.getsize(files["new"])
        before = os.path.getsize(files["old"]) if old else None
        same = ""
        if old:
            new_frames = decoded(files["new"], folder)
            same = "yes" if new_frames == decoded(files["old"], folder) and new_frames[0] == new_frames[1] else "NO"
        print(f"| {name} | {every} | {frames} | {size:,} | {f'{before:,}' if before else ''} | "
              f"{f'{size / before:.3f}' if before else ''} | {same} |")
        for f in files.values():
            os.remove(f)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("replay", help="the gravbox-replay to measure")
    parser.add_argument("--old", help="another gravbox-replay, timed in turns with it and compared")
    parser.add_argument("--turns", type=int, default=5, help="runs of each timing (default 5)")
    options = parser.parse_args()
    binaries = [options.replay] + ([options.old] if options.old else [])
    with tempfile.TemporaryDirectory(prefix="gravbox-gif-figures-") as folder:
        timings(binaries, options.turns, folder)
        print()
        sizes(options.replay, options.old, folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
