#!/usr/bin/env python3
"""Runs the stages of `make test` one after another, each through make, shows
their output as it comes, and ends with one line per stage and the total:
"N passed, N failed" (and ", N skipped" when a stage skipped checks) alone on
the last line. A stage that fails does not stop the ones after it; the exit
status is 1 when any check failed.

Usage: stages.py MAKE STAGE [STAGE ...], where each STAGE is a make target,
test-KIND or KIND, with KIND one of those in COUNTS below.
"""

import re
import subprocess
import sys
import time

CTEST = re.compile(r"^\d+% tests passed, (\d+) tests? failed out of (\d+)", re.MULTILINE)
GOLDEN = re.compile(r"^golden runs: (\d+) of (\d+)", re.MULTILINE)
FUZZ_PASSED = re.compile(r"^fuzz \S+: \d+ inputs in ", re.MULTILINE)
FUZZ_FAILED = re.compile(r"^fuzz \S+: FAILED", re.MULTILINE)
SAME = re.compile(r"^same on \d+ builds: ", re.MULTILINE)
PLAIN = re.compile(r"^plain build: ", re.MULTILINE)
PACKAGE = re.compile(r"^check-package: (\d+) passed, (\d+) failed, (\d+) skipped", re.MULTILINE)


def ctest_count(output, status):
    found = CTEST.findall(output)
    if not found:
        return None
    failed, total = map(int, found[-1])
    return total - failed, failed


def golden_count(output, status):
    found = GOLDEN.findall(output)
    if not found:
        return None
    passed, total = map(int, found[-1])
    return passed, total - passed


def fuzz_count(output, status):
    passed, failed = len(FUZZ_PASSED.findall(output)), len(FUZZ_FAILED.findall(output))
    return (passed, failed) if passed + failed else None


def determinism_count(output, status):
    # The check stops at the first run that differs: that one failed, the rest did not run.
    passed = len(SAME.findall(output))
    return passed, 0 if status == 0 else 1


def plain_build_count(output, status):
    return (1, 0) if status == 0 and PLAIN.search(output) else (0, 1)


def package_count(output, status):
    found = PACKAGE.findall(output)
    return tuple(map(int, found[-1])) if found else None


# Each kind of stage: what one check is, and how to count them in its output.
COUNTS = {
    "release": ("ctest tests", ctest_count),
    "sanitize": ("ctest tests", ctest_count),
    "debug": ("golden runs", golden_count),
    "fuzz": ("fuzz runs", fuzz_count),
    "determinism": ("determinism runs", determinism_count),
    "plain-build": ("plain builds", plain_build_count),
    "check-package": ("package checks", package_count),
    "web": ("ctest tests", ctest_count),
}


def run_stage(make, target):
    process = subprocess.Popen([make, target], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                               errors="replace", bufsize=1)
    lines = []
    for line in process.stdout:
        sys.stdout.write(line)
        sys.stdout.flush()
        lines.append(line)
    return process.wait(), "".join(lines)


def main(make, targets):
    kinds = [t.removeprefix("test-") for t in targets]
    unknown = [t for t, k in zip(targets, kinds) if k not in COUNTS]
    if not targets or unknown:
        sys.exit(__doc__ if not targets else f"stages.py: no stage {', '.join(unknown)}")

    summary, total_passed, total_failed, total_skipped = [], 0, 0, 0
    for target, kind in zip(targets, kinds):
        unit, count = COUNTS[kind]
        start = time.monotonic()
        status, output = run_stage(make, target)
        seconds = time.monotonic() - start
        counted = count(output, status)
        note = ""
        if counted is None:
            counted, note = (0, 1), "; no count in its output"  # it broke before its checks ran
        passed, failed, skipped = (*counted, 0)[:3]
        if status != 0 and failed == 0:
            failed, note = 1, f"; make {target} exited with {status}"
        total_passed += passed
        total_failed += failed
        total_skipped += skipped
        skips = f", {skipped} skipped" if skipped else ""
        summary.append(f"stage {kind}: {passed} passed, {failed} failed{skips} ({unit}, {seconds:.0f} s{note})")

    print()
    for line in summary:
        print(line)
    print(f"{total_passed} passed, {total_failed} failed" + (f", {total_skipped} skipped" if total_skipped else ""))
    return 1 if total_failed else 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2:]))
