#!/usr/bin/env python3
"""tests/stages.py, the runner of make test, over a make of its own whose
stages leave the result files that the real ones do, or break before."""
import os
import subprocess
import sys
import tempfile
import unittest

STAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "stages.py")


def junit(tests, failures, skipped):
    return f'<?xml version="1.0"?>\n<testsuite name="x" tests="{tests}" failures="{failures}" disabled="0" ' \
           f'skipped="{skipped}"><testcase name="t"/></testsuite>\n'


# Each stage: the result file it writes (none: it broke first), what it holds, its exit status.
BEHAVIOUR = {
    "test-release": ("release.xml", junit(4, 1, 1), 8),
    "test-sanitize": (None, None, 2),  # a stale report of an earlier run is there
    "test-debug": ("debug.txt", "passed 5 failed 0 skipped 0\n", 0),
    "test-fuzz": ("fuzz.txt", "passed 1 failed 0 skipped 0\npassed 0 failed 1 skipped 0\n", 2),
    "test-determinism": (None, None, 2),
    "test-plain-build": ("plain-build.txt", "passed 1 failed 0 skipped 0\n", 1),
    "check-package": ("check-package.txt", "passed 6 failed 0 skipped 1\n", 0),
    "test-web": ("web.xml", "<testsuite", 2),
}

FAKE_MAKE = '''import os, sys
target, results = sys.argv[1], sys.argv[2].removeprefix("STAGE_RESULTS=")
name, text, status = BEHAVIOUR[target]
print("running", target)
if name:
    with open(os.path.join(results, name), "w") as f:
        f.write(text)
sys.exit(status)
'''


class Stages(unittest.TestCase):
    def run_stages(self, targets):
        with tempfile.TemporaryDirectory() as folder:
            results = os.path.join(folder, "results")
            os.makedirs(results)
            with open(os.path.join(results, "sanitize.xml"), "w", encoding="utf-8") as f:
                f.write(junit(9, 0, 0))
            make = os.path.join(folder, "make")
            with open(make, "w", encoding="utf-8") as f:
                f.write(f"#!{sys.executable}\nBEHAVIOUR = {BEHAVIOUR!r}\n{FAKE_MAKE}")
            os.chmod(make, 0o755)
            return subprocess.run([sys.executable, STAGES, "--results", results, make, *targets],
                                  capture_output=True, text=True, check=False)

    def test_counts_come_from_the_result_files_and_a_broken_stage_is_one_failed(self):
        r = self.run_stages(list(BEHAVIOUR))
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        lines = r.stdout.splitlines()
        self.assertIn("running test-web", lines)
        expected = {
            "release": "2 passed, 1 failed, 1 skipped (ctest tests",
            "sanitize": "0 passed, 1 failed (ctest tests",
            "debug": "5 passed, 0 failed (golden runs",
            "fuzz": "1 passed, 1 failed (fuzz runs",
            "determinism": "0 passed, 1 failed (determinism runs",
            "plain-build": "1 passed, 1 failed (plain builds",
            "check-package": "6 passed, 0 failed, 1 skipped (package checks",
            "web": "0 passed, 1 failed (ctest tests",
        }
        for kind, counts in expected.items():
            with self.subTest(kind):
                self.assertTrue(any(line.startswith(f"stage {kind}: {counts}") for line in lines), r.stdout)
        self.assertIn("no result file", next(line for line in lines if line.startswith("stage sanitize:")))
        self.assertEqual(lines[-1], "15 passed, 6 failed, 2 skipped")

    def test_a_clean_run_ends_with_the_plain_total(self):
        r = self.run_stages(["test-debug", "check-package", "test-debug"])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(r.stdout.splitlines()[-1], "16 passed, 0 failed, 1 skipped")
        r = self.run_stages(["test-debug"])
        self.assertEqual(r.stdout.splitlines()[-1], "5 passed, 0 failed")


if __name__ == "__main__":
    unittest.main()
