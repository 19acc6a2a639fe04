#!/usr/bin/env python3
"""`make help` lists every target the Makefile declares .PHONY, each once with
a line of its own that says what it does; `all` is the bare make."""
import os
import re
import subprocess
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


class MakeHelp(unittest.TestCase):
    def test_every_target_has_one_line(self):
        with open(os.path.join(ROOT, "Makefile"), encoding="utf-8") as f:
            phony = {t for line in re.findall(r"^\.PHONY:(.*)$", f.read(), re.MULTILINE) for t in line.split()}
        # Its own environment: not the jobserver or flags of a make that runs ctest.
        env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MAKELEVEL", "MFLAGS")}
        out = subprocess.run(["make", "-s", "-C", ROOT, "help"], capture_output=True, text=True, check=True,
                             env=env).stdout
        listed = re.findall(r"^  ([a-z][a-z-]*) +(\S.*)$", out, re.MULTILINE)
        names = [name for name, _ in listed]
        self.assertEqual(sorted(names), sorted(phony - {"all"}), out)
        self.assertEqual(len(names), len(set(names)), out)


if __name__ == "__main__":
    unittest.main()
