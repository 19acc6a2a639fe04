"""gravbox-replay from the outside: exit statuses, the lines it prints, the
files it leaves, and the golden-run checker over a table of its own."""

import os
import pty
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

REPLAY = os.environ.get("GRAVBOX_REPLAY", "gravbox-replay")
CHECK_GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden", "check_golden.py")
USAGE = ("usage: gravbox-replay [--time SECONDS] [--passes N] [--bodies] [--png FILE] "
         "[--gif FILE --every K] [--keys FILE] [--] [PASS:KEY ...]")
MAN_PAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "gravbox-replay.6")
NUMBER = r"-?(?:\d+(?:\.\d*)?|\.\d+)(?:e[+-]\d+)?"


def run(*args, cwd=None, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, input=None):
    if input is not None:
        stdin = None
    return subprocess.run([REPLAY, *args], cwd=cwd, stdout=stdout, stderr=subprocess.PIPE, stdin=stdin, input=input,
                          text=True, check=False)


class ReplayCommandTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name

    def tearDown(self):
        self.folder.cleanup()

    def test_bad_arguments_get_one_line_and_the_usage_and_run_nothing(self):
        for args in (["--frobnicate"], ["--passes"], ["--passes", "ten"], ["--passes", "0"], ["0:g"],
                     ["12"], ["5:nokey"], ["--gif", "a.gif"], ["--every", "2"], ["--png", "a.png", "--bodies",
                     "--bodies"], ["--png", "a.png", "--gif", "b.gif", "--every", "2", "3:g", "oops"],
                     ["--time", "86400"], ["--time", "-1"], ["--passes", "10", "11:g"], ["1001:g"],
                     ["--png", ""], ["--gif", "", "--every", "1"], ["--keys", ""],
                     ["--passes", "10", "--gif", "a.gif", "--every", "11"], ["--", "--bodies"]):
            with self.subTest(args=args):
                r = run(*args, cwd=self.dir)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(r.stdout, "")
                lines = r.stderr.splitlines()
                self.assertEqual(len(lines), 2, r.stderr)
                self.assertRegex(lines[0], r"^gravbox-replay: \S")
                self.assertEqual(lines[1], USAGE)
                self.assertEqual(os.listdir(self.dir), [], "nothing left behind")

    def test_a_rejected_script_says_which_key_and_which_names(self):
        late = run("--passes", "10", "3:g", "5000:t")
        self.assertEqual(late.stderr.splitlines()[0],
                         "gravbox-replay: key at pass 5000 comes after the last pass, 10")
        unknown = run("5:nokey").stderr.splitlines()[0]
        for name in ("up", "pgdn", "f12", "esc", "backspace", "space"):
            self.assertRegex(unknown, rf"\b{name}\b")
        day = run("--time", "90000").stderr.splitlines()[0]
        self.assertIn("'90000'", day)
        self.assertIn("86400", day)

    def test_key_names_in_any_case_and_characters_in_their_own(self):
        for lower, other in (("f1", "F1"), ("up", "UP"), ("esc", "Esc"), ("pgdn", "PgDn")):
            with self.subTest(key=other):
                self.assertEqual(run("--passes", "5", "--bodies", "2:" + other).stdout,
                                 run("--passes", "5", "--bodies", "2:" + lower).stdout)
        # "G" is no command: gauges stay off, where "g" turns them on.
        self.assertNotEqual(run("--passes", "5", "2:G").stdout, run("--passes", "5", "2:g").stdout)
        self.assertEqual(run("--passes", "5", "2:G").stdout, run("--passes", "5").stdout)

    def test_help_prints_every_option_wins_over_the_rest_and_runs_nothing(self):
        for args in (["--help"], ["-h"], ["--passes", "3", "--png", "a.png", "--help"], ["--frobnicate", "-h"]):
            with self.subTest(args=args):
                r = run(*args, cwd=self.dir)
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                self.assertEqual(r.stdout.splitlines()[0], USAGE)
                self.assertEqual(os.listdir(self.dir), [])
        lines = run("--help").stdout.splitlines()
        with open(MAN_PAGE) as f:
            man = f.read().replace("\\-", "-").replace("\\fB", "").replace("\\fI", "").replace("\\fR", "")
        for option in ("--time", "--passes", "--bodies", "--png", "--gif", "--every", "--keys", "--help", "--"):
            with self.subTest(option=option):
                line = [l for l in lines if l.startswith("  " + option + " ") or l.startswith("  " + option + ",")]
                self.assertEqual(len(line), 1, "one line of meaning for " + option)
                self.assertIn(option, man, "the manual page has it too")
        self.assertEqual(run("--", "--help").returncode, 2, "after -- it is a key, and no key at that")

    def test_double_dash_ends_the_options(self):
        self.assertEqual(run("--passes", "5", "--bodies", "--", "2:-", "3:g").stdout,
                         run("--passes", "5", "--bodies", "3:g", "2:-").stdout)

    def test_keys_from_a_file_or_standard_input_run_as_the_same_keys_inline(self):
        path = os.path.join(self.dir, "run.txt")
        with open(path, "w") as f:
            f.write("# a saved session\ntime 1234.5\npasses 60\n5:t 9:g\n9:c  # two keys at one pass\n20:s 7:#\n")
        inline = run("--time", "1234.5", "--passes", "60", "--bodies", "5:t", "7:#", "9:g", "9:c", "20:s")
        self.assertEqual(inline.returncode, 0, inline.stderr)
        self.assertEqual(run("--keys", path, "--bodies").stdout, inline.stdout)
        with open(path) as f:
            self.assertEqual(run("--bodies", "--keys", "-", input=f.read()).stdout, inline.stdout)
        # The command line's time and passes win; its keys come after the file's at one pass.
        self.assertEqual(run("--keys", path, "--bodies", "--passes", "40", "--time", "99", "9:f", "3:h").stdout,
                         run("--time", "99", "--passes", "40", "--bodies", "5:t", "7:#", "9:g", "9:c", "9:f",
                             "20:s", "3:h").stdout)

    def test_a_bad_key_file_names_the_file_line_and_column(self):
        path = os.path.join(self.dir, "bad.txt")
        with open(path, "w") as f:
            f.write("5:t\n  9:nokey\n")
        r = run("--keys", path)
        self.assertEqual(r.returncode, 2)
        self.assertTrue(r.stderr.startswith(f"gravbox-replay: --keys {path}, line 2, column 3: event '9:nokey'"),
                        r.stderr)
        missing = run("--keys", os.path.join(self.dir, "none.txt"))
        self.assertEqual((missing.returncode, missing.stdout), (1, ""))
        self.assertEqual(missing.stderr, f"gravbox-replay: cannot read {self.dir}/none.txt: "
                                         "No such file or directory\n")
        self.assertEqual(run("--keys", self.dir).returncode, 1, "a folder is no key file")

    def test_a_million_keys_from_a_file_run_as_the_keys_split_between_line_and_file(self):
        # Toggles and ignored keys, one a pass: any key lost, added or moved changes the result.
        keys = [f"{p}:{'tcfzzzzzzz'[(p * 7919) % 10]}" for p in range(1, 1_000_001)]
        whole, rest = os.path.join(self.dir, "whole.txt"), os.path.join(self.dir, "rest.txt")
        with open(whole, "w") as f:
            f.write("\n".join(" ".join(keys[i:i + 10]) for i in range(0, len(keys), 10)) + "\n")
        with open(rest, "w") as f:
            f.write("\n".join(keys[20000:]))
        started = time.monotonic()
        from_file = run("--passes", "1000000", "--bodies", "--keys", whole)
        self.assertEqual(from_file.returncode, 0, from_file.stderr)
        split = run("--passes", "1000000", "--bodies", "--keys", rest, *keys[:20000])
        self.assertEqual(split.stdout, from_file.stdout)
        self.assertNotEqual(run("--passes", "1000000", "--bodies", "--keys", rest).stdout, from_file.stdout,
                            "the keys on the command line count")
        self.assertLess(time.monotonic() - started, 100)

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

    def test_the_clock_counts_whole_ticks(self):
        # Ticks are 1 / 18.2065 s long; one starts at 43199.077, the next at 43199.132.
        same_tick = [run("--passes", "5", "--bodies", "--time", t).stdout for t in ("43199.08", "43199.12")]
        self.assertEqual(same_tick[0], same_tick[1], "two starts within one tick")
        self.assertNotEqual(run("--passes", "5", "--bodies", "--time", "43199.14").stdout, same_tick[0])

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


def default_signals():
    # An inherited "ignore" (a background job's SIGINT) would keep the handler out.
    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, signal.SIG_DFL)


class InterruptTest(unittest.TestCase):
    def test_an_interrupted_run_removes_its_temporary_files_and_says_which_signal(self):
        for sig, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143), (signal.SIGHUP, 129)):
            with self.subTest(signal=sig.name), tempfile.TemporaryDirectory() as folder:
                # A GIF frame every pass: slow enough to be caught half-way.
                p = subprocess.Popen([REPLAY, "--passes", "100000000", "--png", "shot.png", "--gif", "run.gif",
                                      "--every", "1"], cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     preexec_fn=default_signals)
                try:
                    deadline = time.monotonic() + 30
                    gif = []
                    while time.monotonic() < deadline and not gif:
                        gif = [n for n in os.listdir(folder) if n.startswith(".run.gif.")
                               and os.path.getsize(os.path.join(folder, n)) > 10000]
                        time.sleep(0.01)
                    self.assertTrue(gif, "the animation is being written")
                    self.assertEqual(len(os.listdir(folder)), 2, "the picture's temporary file too")
                    p.send_signal(sig)
                    out, err = p.communicate(timeout=30)
                finally:
                    p.kill()
                    p.wait()
                self.assertEqual(p.returncode, status, err)
                self.assertEqual(os.listdir(folder), [])
                self.assertEqual(out, b"", "no result for a run that did not finish")


class ProgressTest(unittest.TestCase):
    def run_on_a_terminal(self, *args, interrupt=False, status=0):
        """Runs with stderr on a pseudo-terminal, with SIGINT after the first
        progress update when asked; returns the stdout and what the terminal got."""
        master, slave = pty.openpty()
        p = subprocess.Popen([REPLAY, *args], stdout=subprocess.PIPE, stderr=slave, preexec_fn=default_signals)
        os.close(slave)
        seen = []

        def read_terminal():
            while True:
                try:
                    data = os.read(master, 4096)
                except OSError:  # the other end closed
                    return
                if not data:
                    return
                if interrupt and not seen:
                    p.send_signal(signal.SIGINT)
                seen.append(data)

        reader = threading.Thread(target=read_terminal)
        reader.start()
        try:
            out = p.communicate(timeout=120)[0]
        finally:
            p.kill()
            reader.join(timeout=10)
            os.close(master)
        self.assertEqual(p.returncode, status)
        return out.decode(), b"".join(seen).decode()

    def test_a_long_run_shows_its_progress_on_one_line_and_clears_it(self):
        with tempfile.TemporaryDirectory() as folder:
            # About two seconds on a typical machine: a GIF frame every pass.
            args = ["--passes", "8000", "--gif", os.path.join(folder, "run.gif"), "--every", "1"]
            out, terminal = self.run_on_a_terminal(*args)
        self.assertEqual(out, run("--passes", "8000").stdout, "the result as without a terminal")
        self.assertNotIn("\n", terminal, "one line, rewritten")
        updates = [u for u in terminal.split("\r") if u]
        self.assertGreater(len(updates), 1)
        self.assertEqual(updates[-1], "\x1b[K", "cleared at the end")
        self.assertRegex(updates[0], r"^gravbox-replay: pass \d+ of 8000, \d+ passes/s, \d+\.\d s left, "
                                     r"GIF \d+\.\d MB\x1b\[K$")

    def test_an_interrupt_clears_the_line(self):
        with tempfile.TemporaryDirectory() as folder:
            args = ["--passes", "1000000", "--gif", os.path.join(folder, "run.gif"), "--every", "1"]
            out, terminal = self.run_on_a_terminal(*args, interrupt=True, status=130)
        self.assertEqual(out, "")
        self.assertTrue(terminal.startswith("\rgravbox-replay: pass "), terminal)
        self.assertTrue(terminal.endswith("\r\x1b[K"), terminal)

    def test_a_short_run_or_no_terminal_shows_nothing(self):
        self.assertEqual(self.run_on_a_terminal("--passes", "100")[1], "")
        with tempfile.TemporaryDirectory() as folder:
            r = run("--passes", "8000", "--gif", os.path.join(folder, "run.gif"), "--every", "1")
        self.assertEqual((r.returncode, r.stderr), (0, ""))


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
