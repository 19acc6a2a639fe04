"""gravbox-replay from the outside: exit statuses, the lines it prints, the
files it leaves, and the golden-run checker over a table of its own."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

REPLAY = os.environ.get("GRAVBOX_REPLAY", "gravbox-replay")
CHECK_GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden", "check_golden.py")
USAGE = ("usage: gravbox-replay [--time SECONDS] [--passes N] [--bodies] [--png FILE] "
         "[--gif FILE --every K] [PASS:KEY ...]")
NUMBER = r"-?(?:\d+(?:\.\d*)?|\.\d+)(?:e[+-]\d+)?"


def run(*args, cwd=None, stdout=subprocess.PIPE):
    return subprocess.run([REPLAY, *args], cwd=cwd, stdout=stdout, stderr=subprocess.PIPE, text=True, check=False)


class ReplayCommandTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name

    def tearDown(self):
        self.folder.cleanup()

    def test_bad_arguments_get_one_line_and_the_usage_and_run_nothing(self):
        for args in (["--frobnicate"], ["--passes"], ["--passes", "ten"], ["--passes", "0"], ["0:g"],
                     ["12"], ["5:nokey"], ["--gif", "a.gif"], ["--every", "2"], ["--png", "a.png", "--bodies",
                     "--bodies"], ["--png", "a.png", "--gif", "b.gif", "--every", "2", "3:g", "oops"]):
            with self.subTest(args=args):
                r = run(*args, cwd=self.dir)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(r.stdout, "")
                lines = r.stderr.splitlines()
                self.assertEqual(len(lines), 2, r.stderr)
                self.assertRegex(lines[0], r"^gravbox-replay: \S")
                self.assertEqual(lines[1], USAGE)
                self.assertEqual(os.listdir(self.dir), [], "nothing left behind")

    def test_help_alone_prints_the_usage_and_runs_nothing(self):
        for flag in ("--help", "-h"):
            r = run(flag, cwd=self.dir)
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, USAGE + "\n", ""), flag)
        self.assertEqual(run("--help", "--passes", "3", cwd=self.dir).returncode, 2, "not beside other arguments")

    def test_a_file_that_cannot_be_written_gets_one_line_and_status_1(self):
        os.mkdir(os.path.join(self.dir, "taken"))
        for args in (["--png", "missing/a.png"], ["--gif", "missing/a.gif", "--every", "1"],
                     ["--png", "a.png", "--gif", "taken", "--every", "1"]):
            with self.subTest(args=args):
                r = run("--passes", "2", *args, cwd=self.dir)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertEqual(r.stdout, "")
                lines = r.stderr.splitlines()
                self.assertEqual(len(lines), 1, r.stderr)
                self.assertRegex(lines[0], r"^gravbox-replay: cannot write \S*(a\.png|a\.gif|taken): ")
                self.assertEqual(os.listdir(self.dir), ["taken"], "nothing left behind")
                self.assertEqual(os.listdir(os.path.join(self.dir, "taken")), [])

    def test_output_that_cannot_be_written_is_status_1(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        with open("/dev/full", "w") as full:
            r = run("--passes", "2", stdout=full)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)

    def test_prints_the_passes_the_bodies_and_the_screen_the_same_every_time(self):
        first = run("--passes", "30", "--bodies", "5:t", "9:g")
        self.assertEqual(first.returncode, 0, first.stderr)
        self.assertEqual(first.stderr, "")
        lines = first.stdout.splitlines()
        self.assertEqual(len(lines), 17)
        self.assertEqual(lines[0], "passes 30")
        for i, line in enumerate(lines[1:16]):
            self.assertRegex(line, rf"^body {i}( {NUMBER}){{7}}$")
        self.assertRegex(lines[16], r"^screen [0-9a-f]{16}$")
        self.assertEqual(run("--passes", "30", "--bodies", "9:g", "5:t").stdout, first.stdout,
                         "events are taken in pass order")

        plain = run("--passes", "30", "5:t", "9:g").stdout.splitlines()
        self.assertEqual(plain, [lines[0], lines[16]], "without --bodies only the passes and the screen")
        other_time = run("--passes", "30", "--bodies", "--time", "1000.5", "5:t", "9:g").stdout
        self.assertNotEqual(other_time.splitlines()[1:16], lines[1:16], "the time of day seeds the setup")

    def test_x_ends_the_run_early(self):
        r = run("--passes", "100", "7:x", "50:g")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.splitlines()[0], "passes 7")

    def test_writes_the_picture_and_the_animation_and_nothing_else(self):
        os.mkdir(os.path.join(self.dir, "sub"))
        r = run("--passes", "9", "--png", "shot.png", "--gif", "sub/run.gif", "--every", "2", "2:t", cwd=self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(self.dir)), ["shot.png", "sub"])
        self.assertEqual(os.listdir(os.path.join(self.dir, "sub")), ["run.gif"])
        with open(os.path.join(self.dir, "shot.png"), "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        with open(os.path.join(self.dir, "sub", "run.gif"), "rb") as f:
            self.assertEqual(f.read(6), b"GIF89a")
        self.assertEqual(r.stdout, run("--passes", "9", "2:t").stdout, "the files change nothing printed")


class GoldenCheckerTest(unittest.TestCase):
    """The checker over a table of its own: it must pass what it recorded and fail what differs."""

    def check(self, table, *args):
        return subprocess.run([sys.executable, CHECK_GOLDEN, REPLAY, "--table", table, *args],
                              capture_output=True, text=True, check=False)

    def test_records_then_passes_then_catches_a_difference(self):
        with tempfile.TemporaryDirectory() as folder:
            table = os.path.join(folder, "runs.txt")
            with open(table, "w") as f:
                f.write("# a comment\n\nshort --passes 5\ntrails --passes 20 3:t  # trails on\n")
            self.assertEqual(self.check(table).returncode, 1, "nothing recorded yet")

            recorded = self.check(table, "--record")
            self.assertEqual(recorded.returncode, 0, recorded.stdout + recorded.stderr)
            with open(os.path.join(folder, "trails.expected")) as f:
                self.assertEqual(f.read(), run("--bodies", "--passes", "20", "3:t").stdout)

            passed = self.check(table)
            self.assertEqual(passed.returncode, 0, passed.stdout)
            self.assertIn("golden runs: 2 of 2 as expected", passed.stdout)

            with open(os.path.join(folder, "short.expected"), "a") as f:
                f.write("one line more\n")
            failed = self.check(table)
            self.assertEqual(failed.returncode, 1)
            self.assertIn("short: differs", failed.stdout)
            self.assertIn("-one line more", failed.stdout)
            self.assertEqual(self.check(table, "trails").returncode, 0, "only the run asked for")

            os.rename(os.path.join(folder, "short.expected"), os.path.join(folder, "gone.expected"))
            stale = self.check(table, "--record", "short")
            self.assertEqual(stale.returncode, 0)
            self.assertEqual(self.check(table).returncode, 1, "an expectation without a run is reported")

    def test_rejects_a_bad_table(self):
        with tempfile.TemporaryDirectory() as folder:
            table = os.path.join(folder, "runs.txt")
            for text in ("a --passes 5\na --passes 6\n", "../up --passes 5\n", "b --bodies\n", "c --png x.png\n"):
                with self.subTest(table=text):
                    with open(table, "w") as f:
                        f.write(text)
                    r = self.check(table)
                    self.assertEqual(r.returncode, 2, r.stdout)
                    self.assertEqual(os.listdir(folder), ["runs.txt"])
            r = self.check(table, "nosuchrun")
            self.assertEqual(r.returncode, 2)


if __name__ == "__main__":
    unittest.main()
