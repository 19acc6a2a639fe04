"""gravbox-replay from the outside: exit statuses, the lines it prints, the
files it leaves, and the golden-run checker over a table of its own."""

import grp
import os
import pty
import pwd
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time
import tty
import unittest

REPLAY = os.environ.get("GRAVBOX_REPLAY", "gravbox-replay")
CHECK_GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden", "check_golden.py")
USAGE = ("usage: gravbox-replay [--time SECONDS] [--passes N] [--bodies] [--png FILE] "
         "[--gif FILE --every K [--from P] [--delay CS]] [--force] [--keys FILE] [--] [PASS:KEY ...]")
MAN_PAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "gravbox-replay.6")
NUMBER = r"-?(?:\d+(?:\.\d*)?|\.\d+)(?:e[+-]\d+)?"


NO_TMPFILE = os.environ.get("GRAVBOX_NO_TMPFILE")
# An ordinary user for the cases that root's rights would hide; never one made for the tests.
AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
PNG = b"\x89PNG\r\n\x1a\n"


def run(*args, cwd=None, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, input=None, env=None, as_user=()):
    if input is not None:
        stdin = None
    return subprocess.run([*as_user, REPLAY, *args], cwd=cwd, stdout=stdout, stderr=subprocess.PIPE, stdin=stdin,
                          input=input, env=env, text=True, check=False)


def without_unnamed_files():
    """The environment of a run on a file system without O_TMPFILE: the shim preloaded."""
    env = dict(os.environ, LD_PRELOAD=NO_TMPFILE or "")
    # A sanitizer's runtime would refuse to come second to the shim.
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0").lstrip(":")
    return env


def ways():
    """(name, environment): the unnamed temporary where the file system has it, and the named one."""
    if not NO_TMPFILE:
        raise unittest.SkipTest("GRAVBOX_NO_TMPFILE names no shim: the named way cannot be forced")
    return (("unnamed", None), ("named", without_unnamed_files()))


def can_run_as_nobody():
    return os.geteuid() == 0 and shutil.which("setpriv") is not None


def nobody_ids():
    return pwd.getpwnam("nobody").pw_uid, grp.getgrnam("nogroup").gr_gid


def read_terminal(master, chunks, before_first=lambda: None):
    """What a pseudo-terminal's other end gets, into `chunks`, until its last writer closes."""
    while True:
        try:
            data = os.read(master, 65536)
        except OSError:  # the other end closed
            return
        if not data:
            return
        if not chunks:
            before_first()
        chunks.append(data)


def write(path, text="old", mode=None):
    with open(path, "w") as f:
        f.write(text)
    if mode is not None:
        os.chmod(path, mode)


def write_at(folder_fd, name, data):
    fd = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644, dir_fd=folder_fd)
    with open(fd, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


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
                     ["--passes", "10", "--gif", "a.gif", "--every", "11"], ["--", "--bodies"],
                     ["--from", "2"], ["--gif", "a.gif", "--every", "2", "--delay", "65536"],
                     ["--passes", "10", "--gif", "a.gif", "--every", "2", "--from", "11"]):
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
        for option in ("--time", "--passes", "--bodies", "--png", "--gif", "--every", "--from", "--delay", "--keys",
                       "--help", "--"):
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
        # Saved by an editor that starts its UTF-8 with a byte-order mark: the same run.
        with open(path, "w", encoding="utf-8-sig") as f:
            f.write("time 1234.5\npasses 60\n5:t 9:g 9:c 20:s 7:#\n")
        self.assertEqual(run("--keys", path, "--bodies").stdout, inline.stdout)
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

    def test_a_key_file_key_beyond_the_last_pass_is_named_where_it_stands(self):
        path = os.path.join(self.dir, "late.txt")
        with open(path, "w") as f:
            f.write("# saved\r\n1:g\r\n  7:t 3:c\r\n#")
        r = run("--keys", path, "--passes", "5")
        self.assertEqual((r.returncode, r.stdout), (2, ""))
        self.assertEqual(r.stderr.splitlines()[0], f"gravbox-replay: --keys {path}, line 3, column 3: "
                                                   "key at pass 7 comes after the last pass, 5")

    def test_a_huge_item_or_file_gets_a_short_line(self):
        # One item of 50 MB: a line of a few hundred bytes with its size, not the item twice.
        item = os.path.join(self.dir, "item.txt")
        with open(item, "w") as f:
            f.write("1:" + "g" * (50 << 20))
        r = run("--keys", item)
        self.assertEqual((r.returncode, r.stdout), (2, ""))
        line = r.stderr.splitlines()[0]
        self.assertLess(len(r.stderr), 600)
        self.assertIn(f"--keys {item}, line 1, column 1: event '1:{'g' * 64}...' (52,428,802 bytes): unknown key",
                      line)
        # A file larger than a key file may be is refused from its size, before a byte is read
        # (only the size the file system gives says how large it is; reading stops at the limit).
        sparse = os.path.join(self.dir, "sparse.txt")
        with open(sparse, "w") as f:
            f.truncate(2 << 30)
        r = run("--keys", sparse)
        self.assertEqual((r.returncode, r.stdout), (1, ""))
        self.assertEqual(r.stderr, f"gravbox-replay: cannot read {sparse}: larger than 256 MiB "
                                   "(2,147,483,648 bytes)\n")
        # Through a pipe there is no size to see: refused once the limit is passed.
        r = subprocess.run(["sh", "-c", 'head -c 300000000 /dev/zero | "$0" --keys -', REPLAY],
                           capture_output=True, text=True, check=False)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr, "gravbox-replay: cannot read the standard input: larger than 256 MiB\n")

    def test_a_million_keys_from_a_file_run_as_the_keys_split_between_line_and_file(self):
        # A thousand keys a pass: the buffer takes what it has room for, in order, so a key lost, added
        # or moved changes which get in. (The options' tests compare all the keys one by one.)
        keys = [f"{p}:{'tcfzzzzzzz'[(p * 31 + j * 7) % 10]}" for p in range(1, 1001) for j in range(1000)]
        whole, rest = os.path.join(self.dir, "whole.txt"), os.path.join(self.dir, "rest.txt")
        with open(whole, "w") as f:
            f.write("passes 1000\n" + "\n".join(" ".join(keys[i:i + 10]) for i in range(0, len(keys), 10)) + "\n")
        with open(rest, "w") as f:
            f.write("\n".join(keys[20000:]))
        from_file = run("--bodies", "--keys", whole)
        self.assertEqual(from_file.returncode, 0, from_file.stderr)
        self.assertEqual(run("--passes", "1000", "--bodies", "--keys", rest, *keys[:20000]).stdout, from_file.stdout)
        self.assertNotEqual(run("--passes", "1000", "--bodies", "--keys", rest).stdout, from_file.stdout,
                            "the keys on the command line count")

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

    def test_standard_output_closed_or_full_is_status_1_and_leaves_no_file(self):
        full = os.path.join(self.dir, "full")
        has_full = make_device(full, stat.S_IFCHR, 1, 7)
        os.mkdir(os.path.join(self.dir, "out"))
        shot = os.path.join(self.dir, "out", "shot.png")
        closed = subprocess.run(["sh", "-c", 'exec "$0" "$@" >&-', REPLAY, "--passes", "2", "--png", shot],
                                capture_output=True, text=True, check=False)
        cases = [("closed", closed, "Bad file descriptor")]
        if has_full:
            with open(full, "w") as f:
                cases.append(("full", run("--passes", "2", "--png", shot, stdout=f), "No space left on device"))
        for what, r, why in cases:
            with self.subTest(stdout=what):
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertEqual(r.stderr, f"gravbox-replay: cannot write the standard output: {why}\n")
                self.assertEqual(os.listdir(os.path.join(self.dir, "out")), [], "the report failed: no picture")
        if not has_full:
            self.skipTest("no device nodes here (not root): standard output full not tried")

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



class OutputKindsTest(unittest.TestCase):
    """What each kind of name given to --png and --gif becomes, in a folder of the test's own."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name
        self.plain = run("--passes", "9", "2:t").stdout

    def tearDown(self):
        self.folder.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def both(self, target):
        """--png and --gif into one target, in turn: (name, result) for each."""
        return [("png", run("--passes", "9", "--png", target, "2:t")),
                ("gif", run("--passes", "9", "--gif", target, "--every", "3", "2:t"))]

    def test_a_device_is_written_straight_into_and_a_full_one_says_so(self):
        if not (make_device(self.path("null"), stat.S_IFCHR, 1, 3) and
                make_device(self.path("full"), stat.S_IFCHR, 1, 7)):
            self.skipTest("no device nodes here (not root)")
        for kind, r in self.both(self.path("null")):
            with self.subTest(kind=kind):
                self.assertEqual((r.returncode, r.stderr, r.stdout), (0, "", self.plain))
        for kind, r in self.both(self.path("full")):
            with self.subTest(kind=kind):
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stderr, f"gravbox-replay: cannot write {self.path('full')}: "
                                           "No space left on device\n")
                self.assertEqual(r.stdout, "")
        for name in ("null", "full"):
            self.assertTrue(stat.S_ISCHR(os.lstat(self.path(name)).st_mode), name + " is still the device")
        self.assertEqual(sorted(os.listdir(self.dir)), ["full", "null"])

    def test_a_fifo_is_written_straight_into_its_reader(self):
        fifo = self.path("pipe")
        os.mkfifo(fifo)
        for kind, signature in (("png", b"\x89PNG\r\n\x1a\n"), ("gif", b"GIF89a")):
            with self.subTest(kind=kind):
                got = []
                def read():
                    with open(fifo, "rb") as f:
                        got.append(f.read())
                reader = threading.Thread(target=read)
                reader.start()
                args = ["--png", fifo] if kind == "png" else ["--gif", fifo, "--every", "3"]
                r = run("--passes", "9", *args, "2:t")
                reader.join(timeout=30)
                self.assertEqual((r.returncode, r.stderr, r.stdout), (0, "", self.plain))
                self.assertTrue(got[0].startswith(signature))
                self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode), "still the FIFO")
        self.assertEqual(os.listdir(self.dir), ["pipe"])

    def test_a_terminal_or_fifo_that_standard_output_is_carries_the_data_alone_and_the_report_goes_to_stderr(self):
        runs = (("png", ["--png"], []), ("gif", ["--gif"], ["--every", "3"]))
        whole = {}
        for kind, option, rest in runs:
            r = run("--passes", "9", *option, self.path("whole." + kind), *rest, "2:t")
            self.assertEqual(r.returncode, 0, r.stderr)
            whole[kind] = read(self.path("whole." + kind))

        def on_a_terminal(target_of, args):
            """Standard output on a new pseudo-terminal in raw mode (no byte changed on its way);
            (status, stderr, what the terminal got)."""
            master, slave = pty.openpty()
            tty.setraw(slave)
            got = []

            reader = threading.Thread(target=read_terminal, args=(master, got))
            reader.start()
            try:
                target = target_of(slave)
                p = subprocess.run([REPLAY, "--passes", "9", *args(target), "2:t"], stdout=slave,
                                   stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True, timeout=60,
                                   check=False)
            finally:
                os.close(slave)
                reader.join(timeout=30)
                os.close(master)
            return p.returncode, p.stderr, b"".join(got)

        def linked(slave):
            os.symlink(os.ttyname(slave), self.path("terminal"))
            return self.path("terminal")

        for how, target_of in (("a link to it", linked), ("its link in /proc", lambda slave: "/proc/self/fd/1")):
            for kind, option, rest in runs:
                with self.subTest(terminal=how, kind=kind):
                    status, stderr, data = on_a_terminal(target_of, lambda target: [*option, target, *rest])
                    if os.path.lexists(self.path("terminal")):
                        os.remove(self.path("terminal"))
                    self.assertEqual((status, stderr), (0, self.plain))
                    self.assertEqual(data, whole[kind], "the terminal got the picture alone")
        # A device standard output is not: the report stays on standard output.
        status, stderr, data = on_a_terminal(lambda slave: self.path("whole.png"), lambda target: ["--bodies"])
        self.assertEqual((status, stderr), (0, ""))
        self.assertEqual(data.decode(), run("--passes", "9", "--bodies", "2:t").stdout)

        # A FIFO that standard output is: the reader gets the picture alone.
        fifo = self.path("pipe")
        os.mkfifo(fifo)
        for kind, option, rest in runs:
            with self.subTest(fifo=kind):
                got = []
                reader = threading.Thread(target=lambda: got.append(read(fifo)))
                reader.start()
                with open(fifo, "wb") as out:
                    r = subprocess.run([REPLAY, "--passes", "9", *option, fifo, *rest, "2:t"], stdout=out,
                                       stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True, timeout=60,
                                       check=False)
                reader.join(timeout=30)
                self.assertEqual((r.returncode, r.stderr), (0, self.plain))
                self.assertEqual(got, [whole[kind]])

        # The null device keeps nothing: shared with standard output, the run stays quiet (a node of it
        # made here, since the tests write nothing to the real /dev).
        if os.geteuid() == 0:
            null = self.path("null")
            os.mknod(null, stat.S_IFCHR | 0o666, os.makedev(1, 3))
            with open(null, "wb") as out:
                r = subprocess.run([REPLAY, "--passes", "9", "--bodies", "--png", null, "2:t"], stdout=out,
                                   stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True, timeout=60,
                                   check=False)
            self.assertEqual((r.returncode, r.stderr), (0, ""))

    def test_a_socket_at_the_longest_path_a_socket_takes_is_written_and_one_byte_more_is_refused(self):
        # 107 bytes and the path's end fill a Unix socket's address.
        folder = self.path("s" * (107 - len(self.dir) - 2 - len("sock")))
        os.mkdir(folder)
        at = os.path.join(folder, "sock")
        self.assertEqual(len(at), 107)
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            listener.bind(at)
            listener.listen(1)
            got = []

            def read():
                connection, _ = listener.accept()
                with connection:
                    got.append(b"".join(iter(lambda: connection.recv(65536), b"")))
            reader = threading.Thread(target=read)
            reader.start()
            r = run("--passes", "9", "--png", at, "2:t")
            if r.returncode != 0:
                listener.shutdown(socket.SHUT_RDWR)
            reader.join(timeout=30)
            self.assertEqual((r.returncode, r.stderr, r.stdout), (0, "", self.plain))
            self.assertTrue(got[0].startswith(b"\x89PNG\r\n\x1a\n"))
            # The same socket by a name one byte longer: no address holds it.
            longer = folder + "//sock"
            r = run("--passes", "9", "--png", longer, "2:t")
            self.assertEqual((r.returncode, r.stdout), (1, ""))
            self.assertEqual(r.stderr, "gravbox-replay: cannot write %s: File name too long\n"
                             % (longer[:66] + "... (108 bytes)"))
        finally:
            listener.close()
        self.assertEqual(sorted(os.listdir(folder)), ["sock"], "still the socket, and nothing beside it")

    def test_a_link_is_written_through_in_its_files_folder_and_a_dangling_one_refused(self):
        os.mkdir(self.path("elsewhere"))
        with open(self.path("elsewhere/shot.png"), "w") as f:
            f.write("old")
        os.symlink(self.path("elsewhere/shot.png"), self.path("link.png"))
        os.symlink("gone.png", self.path("dangling.png"))
        for kind, r in self.both(self.path("link.png")):
            with self.subTest(kind=kind):
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                self.assertTrue(os.path.islink(self.path("link.png")), "the link stays a link")
                with open(self.path("elsewhere/shot.png"), "rb") as f:
                    self.assertIn(f.read(3), (b"\x89PN", b"GIF"))
                self.assertEqual(os.listdir(self.path("elsewhere")), ["shot.png"])
        for kind, r in self.both(self.path("dangling.png")):
            with self.subTest(kind=kind):
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stderr, f"gravbox-replay: cannot write {self.path('dangling.png')}: "
                                           "a symbolic link to 'gone.png', which does not exist\n")
        self.assertEqual(sorted(os.listdir(self.dir)), ["dangling.png", "elsewhere", "link.png"])

    def test_a_private_file_stays_private_and_every_hard_link_gets_the_new_picture(self):
        for way, env in ways():
            with self.subTest(way=way):
                private = self.path(way + ".png")
                write(private, "old", 0o600)
                os.link(private, self.path(way + "-other-name.png"))
                inode = os.stat(private).st_ino
                r = run("--passes", "9", "--png", private, env=env)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(stat.S_IMODE(os.stat(private).st_mode), 0o600)
                self.assertEqual(os.stat(private).st_ino, inode, "written over in place")
                self.assertTrue(read(private).startswith(PNG))
                self.assertEqual(read(self.path(way + "-other-name.png")), read(private), "one file, every name")
        self.assertEqual(sorted(os.listdir(self.dir)),
                         ["named-other-name.png", "named.png", "unnamed-other-name.png", "unnamed.png"])

    def test_a_read_only_folder_is_refused_before_the_run(self):
        locked = self.path("locked")
        os.mkdir(locked, 0o555)
        as_user = ()
        if os.access(locked, os.W_OK):
            if not can_run_as_nobody():
                self.skipTest("permissions do not bind this user (root), and setpriv cannot run it as nobody")
            os.chmod(self.dir, 0o755)  # mkdtemp's folder is 0700
            as_user = AS_NOBODY
        for way, env in ways():
            for args in (["--png", locked + "/out"], ["--gif", locked + "/out", "--every", "3"]):
                with self.subTest(way=way, args=args):
                    r = run("--passes", "9", *args, "2:t", env=env, as_user=as_user)
                    self.assertEqual(r.returncode, 1)
                    self.assertEqual(r.stderr, f"gravbox-replay: cannot write {locked}/out: Permission denied\n")
        self.assertEqual(os.listdir(locked), [])

    def test_two_names_of_one_file_are_refused_before_the_run_naming_both(self):
        write(self.path("old.png"))
        os.symlink("old.png", self.path("link.png"))
        os.link(self.path("old.png"), self.path("hard.png"))
        os.mkdir(self.path("sub"))
        for png, gif, stdout in (("new1", "./new1", None), ("new1", "sub/../new1", None),
                                 ("old.png", "link.png", None), ("old.png", "hard.png", None),
                                 ("-", "/dev/stdout", None), ("-", "old.png", "old.png")):
            with self.subTest(png=png, gif=gif):
                out = open(self.path(stdout), "a") if stdout else None
                try:
                    r = run("--passes", "3", "--png", png, "--gif", gif, "--every", "1", cwd=self.dir,
                            stdout=out or subprocess.PIPE)
                finally:
                    if out:
                        out.close()
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(r.stderr, f"gravbox-replay: --png '{png}' and --gif '{gif}' name the same file\n"
                                           f"{USAGE}\n")
                self.assertEqual(read(self.path("old.png")), b"old")
                self.assertEqual(sorted(os.listdir(self.dir)), ["hard.png", "link.png", "old.png", "sub"])
        # Two files, of one folder or of two, are two.
        r = run("--passes", "3", "--png", "sub/new1", "--gif", "new1", "--every", "1", cwd=self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_standard_output_beside_the_target_is_another_file(self):
        for target in ("new.png", "old.png"):
            with self.subTest(target=target):
                if target == "old.png":
                    write(self.path("old.png"))
                with open(self.path("report.txt"), "w") as out:
                    r = run("--passes", "9", "--png", target, "2:t", cwd=self.dir, stdout=out)
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                with open(self.path("report.txt")) as f:
                    self.assertEqual(f.read(), self.plain, "the report on standard output")
                self.assertTrue(read(self.path(target)).startswith(PNG), "the picture in its own file")

    def test_a_replaced_file_keeps_its_access_list_and_extended_attributes(self):
        if shutil.which("setfacl") is None or shutil.which("getfacl") is None:
            self.skipTest("no setfacl or getfacl (Debian's acl package)")

        def acl(path):
            return subprocess.run(["getfacl", "-cp", path], capture_output=True, text=True, check=True).stdout

        shared = self.path("shared")
        os.mkdir(shared)
        for way, env in ways():
            with self.subTest(way=way):
                listed = self.path(way + ".png")
                write(listed, "old", 0o600)
                if subprocess.run(["setfacl", "-m", "u:nobody:rw", listed], capture_output=True).returncode != 0:
                    self.skipTest("the test folder's file system has no access control lists")
                os.setxattr(listed, "user.note", b"kept")
                before = acl(listed), os.stat(listed).st_mode
                self.assertIn("group::---", before[0])
                r = run("--passes", "3", "--png", listed, env=env)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(read(listed).startswith(PNG))
                self.assertEqual((acl(listed), os.stat(listed).st_mode), before, "the group gains nothing")
                self.assertEqual(os.getxattr(listed, "user.note"), b"kept")
                # In a folder that gives its new files a list, a replaced file without one gets none.
                subprocess.run(["setfacl", "-d", "-m", "u:nobody:rwx", shared], check=True)
                plain = os.path.join(shared, way + ".png")
                write(plain, "old")
                subprocess.run(["setfacl", "-b", plain], check=True)
                os.chmod(plain, 0o600)
                r = run("--passes", "3", "--png", plain, env=env)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertNotIn("nobody", acl(plain))
                self.assertEqual(stat.S_IMODE(os.stat(plain).st_mode), 0o600)

    def test_a_failed_run_leaves_every_old_file_as_it_was(self):
        # The GIF's folder goes away while the run writes it: the PNG, complete, must not replace its old file.
        for way, env in ways():
            with self.subTest(way=way), tempfile.TemporaryDirectory() as folder:
                write(os.path.join(folder, "keep.png"))
                os.mkdir(os.path.join(folder, "gone"))
                p = subprocess.Popen([REPLAY, "--passes", "8000", "--png", "keep.png", "--gif", "gone/g.gif",
                                      "--every", "1"], cwd=folder, env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
                try:
                    wait_for_growth(self, p, folder)
                    os.rename(os.path.join(folder, "gone"), os.path.join(folder, "moved"))
                    out, err = p.communicate(timeout=60)
                finally:
                    p.kill()
                    p.wait()
                self.assertEqual(read(os.path.join(folder, "keep.png")), b"old")
                self.assertEqual(p.returncode, 1, err)
                self.assertEqual(err, "gravbox-replay: cannot write gone/g.gif: No such file or directory\n")
                self.assertEqual(out, "", "no report for a run that failed")
                self.assertEqual(sorted(os.listdir(folder)), ["keep.png", "moved"])
                # A named temporary moved away with its folder cannot be found by its name any more.
                self.assertEqual([n for n in os.listdir(os.path.join(folder, "moved")) if not n.startswith(".g.gif.")],
                                 [], "no file of any other name")
                self.assertEqual(len(os.listdir(os.path.join(folder, "moved"))), 0 if way == "unnamed" else 1)

    def test_a_link_is_followed_however_long_the_working_folders_path(self):
        # Deeper than PATH_MAX (4096): the working folder has no absolute path a call could take.
        fd = os.open(self.dir, os.O_RDONLY)
        try:
            for _ in range(25):
                os.mkdir("d" * 200, dir_fd=fd)
                inner = os.open("d" * 200, os.O_RDONLY, dir_fd=fd)
                os.close(fd)
                fd = inner
            write_at(fd, "shot.png", b"old")
            os.symlink("shot.png", "link.png", dir_fd=fd)
            os.symlink("link.png", "chain.png", dir_fd=fd)
            for name in ("link.png", "chain.png"):
                with self.subTest(link=name):
                    r = subprocess.run([REPLAY, "--passes", "3", "--png", name], preexec_fn=lambda: os.fchdir(fd),
                                       capture_output=True, text=True, check=False)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertTrue(stat.S_ISLNK(os.lstat(name, dir_fd=fd).st_mode), "the link stays a link")
                    with open(os.open("shot.png", os.O_RDONLY, dir_fd=fd), "rb") as f:
                        self.assertTrue(f.read().startswith(PNG))
                    self.assertEqual(sorted(os.listdir(fd)), ["chain.png", "link.png", "shot.png"])
                    write_at(fd, "shot.png", b"old")
        finally:
            os.close(fd)


    def test_a_full_file_system_fails_with_its_reason_and_leaves_the_old_file(self):
        small = self.path("small")
        os.mkdir(small)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", small],
                                 capture_output=True, check=False).returncode == 0
        if not mounted:
            self.skipTest("cannot mount a small file system here")
        try:
            with open(os.path.join(small, "run.gif"), "w") as f:
                f.write("old")
            with open(os.path.join(small, "filler"), "wb") as f:
                f.write(bytes(48 * 1024))  # what is left cannot hold a GIF of 200 frames (some 40 kB)
            r = run("--passes", "200", "--gif", os.path.join(small, "run.gif"), "--every", "1")
            self.assertEqual(r.returncode, 1)
            self.assertEqual(r.stderr, f"gravbox-replay: cannot write {small}/run.gif: No space left on device\n")
            self.assertEqual(sorted(os.listdir(small)), ["filler", "run.gif"])
            with open(os.path.join(small, "run.gif")) as f:
                self.assertEqual(f.read(), "old")
        finally:
            subprocess.run(["umount", small], check=False)

    def test_dash_is_standard_output_and_the_report_goes_to_stderr(self):
        for args, signature in ((["--png", "-"], b"\x89PNG\r\n\x1a\n"), (["--gif", "-", "--every", "3"], b"GIF89a")):
            with self.subTest(args=args):
                r = subprocess.run([REPLAY, "--passes", "9", "--bodies", *args, "2:t"], capture_output=True,
                                   check=False)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(r.stdout.startswith(signature))
                self.assertEqual(r.stderr.decode(), run("--passes", "9", "--bodies", "2:t").stdout)
        # Standard output named by its link in /proc, as /dev/stdout is: a pipe, written through.
        r = subprocess.run([REPLAY, "--passes", "9", "--png", "/proc/self/fd/1"], capture_output=True, check=False)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(r.stdout.startswith(b"\x89PNG\r\n\x1a\n"))
        self.assertEqual(r.stderr.decode(), run("--passes", "9").stdout)
        # A file that is the standard output already is written through it, the report beside.
        with open(self.path("out.png"), "wb") as out:
            r = subprocess.run([REPLAY, "--passes", "9", "--png", self.path("out.png")], stdout=out,
                               stderr=subprocess.PIPE, text=True, check=False)
        self.assertEqual((r.returncode, r.stderr), (0, run("--passes", "9").stdout))
        with open(self.path("out.png"), "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        self.assertEqual(os.listdir(self.dir), ["out.png"])


class OrdinaryUserTest(unittest.TestCase):
    """What an ordinary user may replace, run as nobody: the tests run as root, whose rights would hide it."""

    def setUp(self):
        if not can_run_as_nobody():
            self.skipTest("needs root and setpriv to run the command as nobody")
        self.folder = tempfile.TemporaryDirectory()
        os.chmod(self.folder.name, 0o755)  # mkdtemp's folder is 0700
        self.mine = os.path.join(self.folder.name, "mine")  # nobody's own folder
        os.mkdir(self.mine)
        os.chown(self.mine, *nobody_ids())

    def tearDown(self):
        self.folder.cleanup()

    def old_file(self, name, mode, owner=None):
        path = os.path.join(self.mine, name)
        write(path, "old", mode)
        os.chown(path, *(owner or nobody_ids()))
        return path

    def test_a_write_protected_file_is_refused_as_the_shell_refuses_it_unless_forced(self):
        for way, env in ways():
            with self.subTest(way=way):
                protected = self.old_file(way + ".png", 0o444)
                shell = subprocess.run([*AS_NOBODY, "sh", "-c", 'echo x > "$0"', protected], capture_output=True,
                                       text=True, check=False)
                self.assertTrue(shell.stderr.rstrip().endswith("Permission denied"), shell.stderr)
                r = run("--passes", "3", "--png", protected, env=env, as_user=AS_NOBODY)
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stderr, f"gravbox-replay: cannot write {protected}: Permission denied "
                                           "(--force replaces it)\n")
                self.assertEqual(read(protected), b"old")
                forced = run("--passes", "3", "--png", protected, "--force", env=env, as_user=AS_NOBODY)
                self.assertEqual(forced.returncode, 0, forced.stderr)
                self.assertTrue(read(protected).startswith(PNG))
                self.assertEqual(stat.S_IMODE(os.stat(protected).st_mode), 0o444, "still write-protected")
                # Root may, as with the shell's ">".
                write(protected, "old")
                self.assertEqual(run("--passes", "3", "--png", protected, env=env).returncode, 0)
                self.assertTrue(read(protected).startswith(PNG))
        self.assertEqual(sorted(os.listdir(self.mine)), ["named.png", "unnamed.png"])

    def test_forcing_another_users_file_in_a_sticky_folder_is_refused_before_any_file_changes(self):
        sticky = os.path.join(self.folder.name, "sticky")  # as /tmp is: a rename over another's file fails there
        os.mkdir(sticky)
        os.chmod(sticky, 0o1777)
        for way, env in ways():
            with self.subTest(way=way):
                kept = self.old_file(way + ".png", 0o644)
                theirs = os.path.join(sticky, way + ".gif")
                write(theirs, "root's", 0o444)
                r = run("--passes", "3", "--png", kept, "--gif", theirs, "--every", "1", "--force", env=env,
                        as_user=AS_NOBODY)
                self.assertEqual(read(kept), b"old")
                self.assertEqual(read(theirs), b"root's")
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stderr, f"gravbox-replay: cannot write {theirs}: Operation not permitted "
                                           "(a sticky folder keeps another's file)\n")
        self.assertEqual(sorted(os.listdir(sticky)), ["named.gif", "unnamed.gif"])

    def test_a_file_of_another_owner_is_written_over_in_place_and_stays_theirs(self):
        for way, env in ways():
            with self.subTest(way=way):
                theirs = self.old_file(way + ".png", 0o666, owner=(0, 0))
                inode = os.stat(theirs).st_ino
                r = run("--passes", "3", "--png", theirs, env=env, as_user=AS_NOBODY)
                self.assertEqual(r.returncode, 0, r.stderr)
                st = os.stat(theirs)
                self.assertEqual((st.st_uid, st.st_gid, st.st_ino, stat.S_IMODE(st.st_mode)), (0, 0, inode, 0o666))
                self.assertTrue(read(theirs).startswith(PNG))
        self.assertEqual(sorted(os.listdir(self.mine)), ["named.png", "unnamed.png"])

    def test_an_attribute_that_cannot_be_copied_keeps_the_old_file(self):
        for way, env in ways():
            with self.subTest(way=way):
                marked = self.old_file(way + ".png", 0o644)
                try:
                    os.setxattr(marked, "security.gravbox", b"root's")  # only root may give one
                except OSError as e:
                    self.skipTest(f"no security attribute here: {e}")
                r = run("--passes", "3", "--png", marked, env=env, as_user=AS_NOBODY)
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stderr, f"gravbox-replay: cannot write {marked}: its extended attribute "
                                           "'security.gravbox' cannot be given to a new file (Operation not "
                                           "permitted), so it is left as it was\n")
                self.assertEqual(read(marked), b"old")
        self.assertEqual(sorted(os.listdir(self.mine)), ["named.png", "unnamed.png"])


def make_device(path, kind, major, minor):
    """A device node in the test's own folder (root only): no test touches the real /dev."""
    try:
        os.mknod(path, kind | 0o666, os.makedev(major, minor))
        return True
    except PermissionError:
        return False


def unnamed_files_in(folder):
    try:
        os.close(os.open(folder, os.O_TMPFILE | os.O_WRONLY, 0o600))
        return True
    except OSError:
        return False


def sizes_being_written(pid, folder):
    """The sizes of the files in `folder` that process `pid` holds open, named or not."""
    sizes = []
    fds = f"/proc/{pid}/fd"
    for fd in os.listdir(fds):
        try:
            if os.readlink(os.path.join(fds, fd)).startswith(folder + "/"):
                sizes.append(os.stat(os.path.join(fds, fd)).st_size)
        except OSError:
            pass
    return sizes


def default_signals():
    # An inherited "ignore" (a background job's SIGINT) would keep the handler out.
    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE):
        signal.signal(s, signal.SIG_DFL)


def wait_for_growth(test, p, folder):
    """Waits until the run `p` writes a file of more than 10 kB in `folder`; the sizes of what it writes there."""
    deadline = time.monotonic() + 30
    sizes = []
    while time.monotonic() < deadline and not any(size > 10000 for size in sizes) and p.poll() is None:
        sizes = sizes_being_written(p.pid, os.path.realpath(folder))
        time.sleep(0.01)
    test.assertTrue(any(size > 10000 for size in sizes), "the animation is being written")
    return sizes


def hidden_temporaries(folder):
    return sorted(name for name in os.listdir(folder) if name.startswith((".shot.png.", ".run.gif.")))


class InterruptTest(unittest.TestCase):
    def start_writing(self, folder, env=None):
        """A run writing a PNG and a GIF in `folder`, once the GIF has grown."""
        # A GIF frame every pass: slow enough to be caught half-way.
        p = subprocess.Popen([REPLAY, "--passes", "100000000", "--png", "shot.png", "--gif", "run.gif",
                              "--every", "1"], cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             preexec_fn=default_signals, env=env)
        self.assertEqual(len(wait_for_growth(self, p, folder)), 2, "the picture's file too")
        return p

    def test_an_interrupted_run_removes_its_temporary_files_and_says_which_signal(self):
        for (way, env), (sig, status) in ((w, s) for w in ways() for s in (
                (signal.SIGINT, 130), (signal.SIGTERM, 143), (signal.SIGHUP, 129), (signal.SIGPIPE, 141))):
            with self.subTest(way=way, signal=sig.name), tempfile.TemporaryDirectory() as folder:
                write(os.path.join(folder, "run.gif"))
                p = self.start_writing(folder, env)
                try:
                    # The named way's temporaries are hidden, beside their targets.
                    during = sorted(os.listdir(folder))
                    if way == "named":
                        self.assertEqual(len(hidden_temporaries(folder)), 2, during)
                    self.assertEqual([n for n in during if not n.startswith(".")], ["run.gif"])
                    p.send_signal(sig)
                    out, err = p.communicate(timeout=30)
                finally:
                    p.kill()
                    p.wait()
                self.assertEqual(p.returncode, status, err)
                self.assertEqual(os.listdir(folder), ["run.gif"])
                self.assertEqual(read(os.path.join(folder, "run.gif")), b"old")
                self.assertEqual(out, b"", "no result for a run that did not finish")

    def test_sigkill_leaves_the_old_files_and_at_most_the_hidden_temporaries(self):
        for way, env in ways():
            with self.subTest(way=way), tempfile.TemporaryDirectory() as folder:
                if way == "unnamed" and not unnamed_files_in(folder):
                    continue
                write(os.path.join(folder, "run.gif"))
                p = self.start_writing(folder, env)
                p.kill()
                p.communicate(timeout=30)
                self.assertEqual(p.returncode, -signal.SIGKILL)
                left = hidden_temporaries(folder)
                self.assertEqual(len(left), 0 if way == "unnamed" else 2, "unnamed files go with the process")
                self.assertEqual(sorted(os.listdir(folder)), sorted(["run.gif", *left]), "the old file, and no other")
                self.assertEqual(read(os.path.join(folder, "run.gif")), b"old")


class ProgressTest(unittest.TestCase):
    def run_on_a_terminal(self, *args, interrupt=False, status=0):
        """Runs with stderr on a pseudo-terminal, with SIGINT after the first
        progress update when asked; returns the stdout and what the terminal got."""
        master, slave = pty.openpty()
        p = subprocess.Popen([REPLAY, *args], stdout=subprocess.PIPE, stderr=slave, preexec_fn=default_signals)
        os.close(slave)
        seen = []

        def first_update():
            if interrupt:
                p.send_signal(signal.SIGINT)

        reader = threading.Thread(target=read_terminal, args=(master, seen, first_update))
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
            # About two seconds on a typical machine (the line shows after one): a GIF frame every pass.
            args = ["--passes", "400000", "--gif", os.path.join(folder, "run.gif"), "--every", "1"]
            out, terminal = self.run_on_a_terminal(*args)
        self.assertEqual(out, run("--passes", "400000").stdout, "the result as without a terminal")
        self.assertNotIn("\n", terminal, "one line, rewritten")
        updates = [u for u in terminal.split("\r") if u]
        self.assertGreater(len(updates), 1)
        self.assertEqual(updates[-1], "\x1b[K", "cleared at the end")
        self.assertRegex(updates[0], r"^gravbox-replay: pass \d+ of 400000, \d+ passes/s, \d+\.\d s left, "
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
            result = os.path.join(folder, "results", "debug.txt")
            failed = self.check(table, "--result", result)
            self.assertEqual(failed.returncode, 1)
            self.assertIn("short: differs", failed.stdout)
            with open(result) as f:
                self.assertEqual(f.read(), "passed 1 failed 1 skipped 0\n")
            self.assertIn("-one line more", failed.stdout)
            self.assertEqual(self.check(table, "trails").returncode, 0, "only the run asked for")

            os.rename(os.path.join(folder, "short.expected"), os.path.join(folder, "gone.expected"))
            stale = self.check(table, "--record", "short")
            self.assertEqual(stale.returncode, 0)
            self.assertEqual(self.check(table, "--result", result).returncode, 1,
                             "an expectation without a run is reported")
            with open(result) as f:
                self.assertEqual(f.read(), "passed 2 failed 1 skipped 0\n", "and counted as a failed check")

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
