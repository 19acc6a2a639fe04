#!/usr/bin/python3
"""Each frame of a GIF as a viewer shows it, by Debian's PIL (python3-pil):
one line a frame, its delay in milliseconds and the SHA-256 of its RGB pixels.
Usage: /usr/bin/python3 gif_frames.py FILE.gif"""
import hashlib
import sys

from PIL import Image, ImageSequence

with Image.open(sys.argv[1]) as gif:
    for frame in ImageSequence.Iterator(gif):
        pixels = frame.convert("RGB").tobytes()
        print(frame.info.get("duration"), hashlib.sha256(pixels).hexdigest())
