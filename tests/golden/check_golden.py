#!/usr/bin/env python3
"""Golden runs: compares `gravbox-replay --bodies ARGS` with the expected output
of each run in the table, or records the expected output with --record."""

import argparse
import difflib
import os
import re
import shlex
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
NAME = re.compile(r"[a-z0-9][a-z0-9_-]*")
# The script decides these itself; in the table they would change what is compared.
RESERVED = {"--bodies", "--png", "--gif", "--every"}


class TableError(Exception):
    pass


def read_table(path):
    runs = {}
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            words = shlex.split(line, comments=True)
            if not words:
                continue
            name, args = words[0], words[1:]
            where = f"{path}:{number}"
            if not NAME.fullmatch(name):
                raise TableError(f"{where}: {name!r} is not a run name (lower-case letters, digits, - and _)")
            if name in runs:
                raise TableError(f"{where}: a second run named {name!r}")
            reserved = RESERVED.intersection(args)
            if reserved:
                raise TableError(f"{where}: {', '.join(sorted(reserved))} cannot be part of a golden run")
            runs[name] = args
    return runs


def replay(binary, args, picture):
    command = [binary, "--bodies", *args]
    if picture:
        command += ["--png", picture]
    return subprocess.run(command, capture_output=True, text=True, check=False)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("replay", help="the gravbox-replay binary")
    parser.add_argument("names", nargs="*", help="only these runs (default: all)")
    parser.add_argument("--record", action="store_true", help="write the expected outputs instead of comparing")
    parser.add_argument("--table", default=os.path.join(HERE, "runs.txt"),
                        help="the table of runs; the expected outputs live beside it")
    parser.add_argument("--pictures", metavar="DIR", help="also write each run's final screen as DIR/NAME.png")
    parser.add_argument("--result", metavar="FILE",
                        help="also write the counts to FILE: 'passed N failed N skipped 0', a stale expectation failed")
    options = parser.parse_intermixed_args()

    try:
        runs = read_table(options.table)
    except (OSError, TableError) as e:
        print(f"check_golden: {e}", file=sys.stderr)
        return 2
    unknown = [n for n in options.names if n not in runs]
    if unknown:
        print(f"check_golden: no run named {', '.join(unknown)} in {options.table}", file=sys.stderr)
        return 2
    chosen = options.names or list(runs)
    folder = os.path.dirname(os.path.abspath(options.table))
    if options.pictures:
        os.makedirs(options.pictures, exist_ok=True)

    failed = []
    for name in chosen:
        expected_path = os.path.join(folder, name + ".expected")
        picture = os.path.join(options.pictures, name + ".png") if options.pictures else None
        result = replay(options.replay, runs[name], picture)
        if result.returncode != 0:
            print(f"{name}: gravbox-replay exited with {result.returncode}: {result.stderr.strip()}")
            failed.append(name)
            continue
        if options.record:
            with open(expected_path, "w", encoding="utf-8") as out:
                out.write(result.stdout)
            print(f"{name}: recorded")
            continue
        try:
            with open(expected_path, encoding="utf-8") as f:
                expected = f.read()
        except FileNotFoundError:
            print(f"{name}: no {name}.expected; record it with --record {name}")
            failed.append(name)
            continue
        if result.stdout == expected:
            print(f"{name}: ok")
            continue
        print(f"{name}: differs from {name}.expected")
        diff = difflib.unified_diff(expected.splitlines(), result.stdout.splitlines(),
                                    f"{name}.expected", f"{name} now", lineterm="")
        for line in list(diff)[:60]:
            print("  " + line)
        failed.append(name)

    stale = []
    if not options.names and not options.record:
        # An expectation whose run left the table would otherwise never be checked again.
        stale = [f for f in sorted(os.listdir(folder))
                 if f.endswith(".expected") and f[: -len(".expected")] not in runs]
        for file in stale:
            print(f"{file}: no run of that name in the table")

    done = "recorded" if options.record else "as expected"
    print(f"golden runs: {len(chosen) - len(failed)} of {len(chosen)} {done}")
    if options.result:
        os.makedirs(os.path.dirname(os.path.abspath(options.result)), exist_ok=True)
        with open(options.result, "w", encoding="utf-8") as out:
            out.write(f"passed {len(chosen) - len(failed)} failed {len(failed) + len(stale)} skipped 0\n")
    return 1 if failed or stale else 0


if __name__ == "__main__":
    sys.exit(main())
