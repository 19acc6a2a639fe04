#!/usr/bin/env python3
"""Runs the stages of `make test` one after another, each through make, shows
their output as it comes, and ends with one line per stage and the total:
"N passed, N failed" (and ", N skipped" when a stage skipped checks) alone on
the last line. A stage that fails does not stop the ones after it; the exit
status is 1 when any check failed.

Each stage leaves its counts in RESULTS: KIND.xml, ctest's JUnit report, for
the ctest stages; KIND.txt for the others, one line or more of "passed N
failed N skipped N", which add up. A stage that leaves none broke before its
checks ran, and counts as one failed.

Usage: stages.py [--results RESULTS] MAKE STAGE [STAGE ...], where each STAGE
is a make target, test-KIND or KIND, with KIND one of those in KINDS below.
RESULTS (build/stage-results by default) goes to make as STAGE_RESULTS.
"""

import argparse
import os
import re
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

COUNTS_LINE = re.compile(r"passed (\d+) failed (\d+) skipped (\d+)")


class NoCount(Exception):
    pass


def ctest_count(path):
    """passed, failed, skipped from ctest's --output-junit report."""
    try:
        suite = ElementTree.parse(path + ".xml").getroot()
        tests, failed = int(suite.get("tests")), int(suite.get("failures"))
        skipped = int(suite.get("skipped", 0)) + int(suite.get("disabled", 0))
    except FileNotFoundError as e:
        raise NoCount("no result file") from e
    except (OSError, ElementTree.ParseError, TypeError, ValueError) as e:
        raise NoCount(f"its JUnit report does not read: {e}") from e
    return tests - failed - skipped, failed, skipped


def line_count(path):
    """passed, failed, skipped summed over the lines of the stage's own result file."""
    try:
        with open(path + ".txt", encoding="utf-8") as f:
            lines = [line.strip() for line in f if line.strip()]
    except FileNotFoundError as e:
        raise NoCount("no result file") from e
    counts = [COUNTS_LINE.fullmatch(line) for line in lines]
    if not counts or not all(counts):
        raise NoCount("its result file does not read as 'passed N failed N skipped N'")
    return tuple(sum(int(c.group(k)) for c in counts) for k in (1, 2, 3))


# Each kind of stage: what one check is, and how its result file reads.
KINDS = {
    "release": ("ctest tests", ctest_count),
    "sanitize": ("ctest tests", ctest_count),
    "debug": ("golden runs", line_count),
    "fuzz": ("fuzz runs", line_count),
    "determinism": ("determinism runs", line_count),
    "plain-build": ("plain builds", line_count),
    "check-package": ("package checks", line_count),
    "web": ("ctest tests", ctest_count),
}


def run_stage(make, target, results):
    process = subprocess.Popen([make, target, f"STAGE_RESULTS={results}"], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, errors="replace", bufsize=1)
    for line in process.stdout:
        sys.stdout.write(line)
        sys.stdout.flush()
    return process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--results", default=os.path.join("build", "stage-results"),
                        help="the folder of the stages' result files")
    parser.add_argument("make")
    parser.add_argument("targets", nargs="+", metavar="STAGE")
    options = parser.parse_args()
    results = os.path.abspath(options.results)
    kinds = [t.removeprefix("test-") for t in options.targets]
    unknown = [t for t, k in zip(options.targets, kinds) if k not in KINDS]
    if unknown:
        sys.exit(f"stages.py: no stage {', '.join(unknown)}; the stages are {', '.join(KINDS)}")

    summary, total_passed, total_failed, total_skipped = [], 0, 0, 0
    for target, kind in zip(options.targets, kinds):
        unit, count = KINDS[kind]
        result = os.path.join(results, kind)
        for stale in (result + ".xml", result + ".txt"):
            if os.path.exists(stale):
                os.remove(stale)
        start = time.monotonic()
        status = run_stage(options.make, target, results)
        seconds = time.monotonic() - start
        note = ""
        try:
            passed, failed, skipped = count(result)
            if passed + failed + skipped == 0:
                failed, note = 1, "; its result file counts no check"
        except NoCount as e:
            (passed, failed, skipped), note = (0, 1, 0), f"; {e}"  # it broke before its checks ran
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
    sys.exit(main())
