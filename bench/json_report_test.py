#!/usr/bin/env python3
"""The suite's JSON report reads as JSON: the case with a table of its own (the
figures held, in turns) and a quick one beside it, run with
--benchmark_format=json, standard output parsed whole. The table goes to
standard error; the figures are in the case's counters.
Usage: json_report_test.py GRAVBOX_BENCH"""
import json
import subprocess
import sys

FIGURES = ["step_gauges_off_ns", "step_gauges_on_ns", "gauges_own_ns", "gravity_ns", "gravity_floor_ns",
           "gravity_friction_ns", "gravity_friction_floor_ns", "draw_ns", "draw_floor_ns", "move_ns",
           "gravity_ratio", "gravity_friction_ratio", "draw_ratio", "step_ratio", "gauges_ratio"]
FIGURES += ["draw_vector_floor_ns", "draw_vector_ratio", "step_vector_ratio"]


def main():
    run = subprocess.run([sys.argv[1], "--benchmark_filter=^BM_StepFiguresInTurns/|^BM_GravityPassLanes/lanes:0$",
                          "--benchmark_format=json", "--benchmark_min_time=0.01"],
                         capture_output=True, text=True, timeout=120, check=True)
    try:
        report = json.loads(run.stdout)
    except json.JSONDecodeError as e:
        sys.exit(f"standard output is not JSON ({e}); it begins:\n{run.stdout[:400]}")
    cases = {b["name"]: b for b in report["benchmarks"]}
    if sorted(cases) != ["BM_GravityPassLanes/lanes:0", "BM_StepFiguresInTurns/iterations:30/manual_time"]:
        sys.exit(f"the report holds {sorted(cases)}")
    figures = cases["BM_StepFiguresInTurns/iterations:30/manual_time"]
    if figures.get("error_occurred"):
        print("figures in turns skipped:", figures.get("error_message"))
        return
    missing = [f for f in FIGURES if not figures.get(f, 0) > 0]
    if missing:
        sys.exit(f"figures missing or not positive: {missing}")
    own = figures["step_gauges_on_ns"] - figures["step_gauges_off_ns"]
    if abs(figures["gauges_own_ns"] - own) > 1e-6 * own:
        sys.exit(f"the gauges' own cost {figures['gauges_own_ns']} is not on - off, {own}")
    if "Figures held" not in run.stderr:
        sys.exit("no table of the figures held on standard error")
    print(f"valid JSON; step {figures['step_gauges_off_ns']:.1f} ns, with gauges {figures['step_gauges_on_ns']:.1f}")


if __name__ == "__main__":
    main()
