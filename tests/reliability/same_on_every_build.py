"""The same time of day and keys give the same run on every build.

Usage: same_on_every_build.py [--result FILE] REPLAY [REPLAY ...]

Each REPLAY is the gravbox-replay of one build (Release, Debug, the sanitizer
build). Every run of the table below goes through each of them with --bodies,
and what they print must be the same to the last character: the passes, every
field of bodies 0 to 14 (printed with enough digits to give back the exact
single-precision value) and the hash of the whole screen. The check stops at
the first run that differs or fails; with --result it writes to FILE the runs
that were the same and whether one was not: "passed N failed 0|1 skipped 0".
"""

import os
import subprocess
import sys

RUNS = [
    ("orbits with gauges, trails and colours off", ["--time", "43200", "--passes", "5000", "100:g", "200:t", "3000:c"]),
    ("friction until the bodies are captured and respawned",
     ["--time", "43200", "--passes", "20000", "10:f", "12000:t", "16000:g"]),
    ("scatter, halt, erase and setups while halted, every other key",
     ["--time", "5000.25", "--passes", "8000", "5:s", "50:g", "100:h", "101:e", "102:s", "103:h", "500:p", "600:s",
      "700:t", "800:f", "900:G", "900:up", "900:f12", "900:q", "1000:c", "4000:s", "4001:g"]),
    ("a flood of keys before one poll, at midnight's last tick",
     ["--time", "86399.9", "--passes", "3000"] + ["10:%s" % k for k in "gtcfsp" * 30] + ["300:s", "301:g"]),
]


class Differs(Exception):
    pass


def run(replay, args):
    r = subprocess.run([replay, "--bodies"] + args, capture_output=True, text=True, timeout=600)
    if r.returncode != 0:
        raise Differs("%s %s: status %d\n%s" % (replay, " ".join(args), r.returncode, r.stderr))
    return r.stdout.splitlines()


def check(name, args, replays):
    outputs = [run(replay, args) for replay in replays]
    first = outputs[0]
    for replay, output in zip(replays[1:], outputs[1:]):
        if output != first:
            line = next((k for k, (a, b) in enumerate(zip(first, output)) if a != b), min(len(first), len(output)))
            raise Differs("%s: %s and %s differ first at line %d:\n  %s\n  %s" % (
                name, replays[0], replay, line + 1,
                first[line] if line < len(first) else "(nothing)", output[line] if line < len(output) else "(nothing)"))
    screen = next((s for s in first if s.startswith("screen ")), "no screen hash")
    print("same on %d builds: %s: %s" % (len(replays), name, screen))


def main(args):
    result = None
    if args[:1] == ["--result"] and len(args) > 1:
        result, args = args[1], args[2:]
    if not args:
        sys.exit(__doc__)
    passed, failure = 0, None
    try:
        for name, run_args in RUNS:
            check(name, run_args, args)
            passed += 1
    except Differs as e:
        failure = str(e)
    if result:
        os.makedirs(os.path.dirname(os.path.abspath(result)), exist_ok=True)
        with open(result, "w", encoding="utf-8") as f:
            f.write("passed %d failed %d skipped 0\n" % (passed, 1 if failure else 0))
    if failure:
        sys.exit(failure)


if __name__ == "__main__":
    main(sys.argv[1:])
