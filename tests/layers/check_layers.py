#!/usr/bin/env python3
"""The folders depend on one another one way only: a file may include headers
of its own folder and of the folders below it, never of one above or beside it.
Exits 1 and names every include that breaks this."""
import os
import re
import sys

# Each folder and the folders it may include from; the order is bottom to top.
LAYERS = [
    ("platform", []),
    ("state", ["platform"]),
    ("scenarios", ["state", "platform"]),
    ("instruments", ["state", "platform"]),
    ("panel", ["scenarios", "state", "platform"]),
    ("simulation", ["instruments", "state", "platform"]),
    ("shell", ["simulation", "panel", "scenarios", "instruments", "state", "platform"]),
    ("runs", ["state", "platform"]),
    ("hosts/headless", ["runs", "shell", "simulation", "panel", "scenarios", "instruments", "state", "platform"]),
    ("hosts/window", ["shell", "simulation", "panel", "scenarios", "instruments", "state", "platform"]),
    ("hosts/browser", ["runs", "shell", "simulation", "panel", "scenarios", "instruments", "state", "platform"]),
    ("replay", ["hosts/headless", "runs", "shell", "simulation", "panel", "scenarios", "instruments", "state", "platform"]),
]
# Tools over everything: they may include any layer, and no layer includes them.
TOOLS = ["tests", "bench"]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
SOURCE = (".h", ".hpp", ".cpp", ".cc")


def folder_of(path):
    """The layer or tool folder that a repository-relative path lies in, or None."""
    for name, _ in sorted(LAYERS, key=lambda layer: -len(layer[0])):
        if path == name or path.startswith(name + "/"):
            return name
    top = path.split("/", 1)[0]
    return top if top in TOOLS else None


def check_table():
    """The table itself runs one way: every folder names only folders listed before it."""
    seen, errors = set(), []
    for name, below in LAYERS:
        errors += [f"layer table: {name} may include {b}, which is not below it" for b in below if b not in seen]
        seen.add(name)
    return errors


def check_tree(root):
    allowed = {name: set(below) | {name} for name, below in LAYERS}
    errors = []
    for folder, _ in LAYERS + [(t, None) for t in TOOLS]:
        base = os.path.join(root, folder)
        for directory, _, files in os.walk(base):
            for file in sorted(files):
                if not file.endswith(SOURCE):
                    continue
                path = os.path.relpath(os.path.join(directory, file), root)
                if folder_of(path) != folder:
                    continue  # a subfolder that is a layer of its own
                with open(os.path.join(root, path), encoding="utf-8") as f:
                    text = f.read()
                for included in INCLUDE.findall(text):
                    target = folder_of(included)
                    if target is None:
                        if "/" in included:
                            errors.append(f"{path}: includes {included}, which is in no known folder")
                        continue
                    if folder in TOOLS:
                        continue
                    if target not in allowed[folder]:
                        errors.append(f"{path}: includes {included}: {folder} may not depend on {target}")
    return errors


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    errors = check_table() + check_tree(os.path.abspath(root))
    for e in errors:
        print(e)
    print(f"layers: {'no include runs upward' if not errors else f'{len(errors)} include(s) run upward'}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
