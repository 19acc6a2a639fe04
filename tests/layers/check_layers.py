#!/usr/bin/env python3
"""The folders depend on one another one way only: a file may include headers
of its own folder and of the folders below it, never of one above or beside it.

Usage: check_layers.py LAYERS_TXT [SOURCE_ROOT]

LAYERS_TXT is the layer graph the build writes (cmake/layers.cmake): each
layer's folder, the CMake file that declares it and the folders of the layers
it links. A layer may include from every layer it links, directly or through
another. Its number is one more than the highest of those it links (platform/
is 1), and the "# Layer N:" comment that opens its CMake file must say so.
Exits 1 and names every include, link and comment that breaks this."""
import os
import re
import sys

# Tools over everything: they may include any layer, and no layer includes them.
TOOLS = ["tests", "bench"]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
LAYER_COMMENT = re.compile(r"\A#\s*Layer (\d+):")
SOURCE = (".h", ".hpp", ".cpp", ".cc")


def read_graph(path):
    """{folder: (CMake file, [linked folders])}, in the order the build configured them."""
    graph = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            folder, declared_in, *links = line.rstrip("\n").split("\t")
            graph[folder] = (declared_in, links)
    return graph


def number_layers(graph):
    """Each layer's number, one more than the highest it links; and the cycles
    in the links, which a build of static libraries would allow."""
    numbers, errors, visiting = {}, [], []

    def number(folder):
        if folder in numbers:
            return numbers[folder]
        if folder in visiting:
            cycle = visiting[visiting.index(folder):] + [folder]
            errors.append("layer links run in a circle: " + " -> ".join(cycle))
            return 0
        visiting.append(folder)
        unknown = [b for b in graph[folder][1] if b not in graph]
        errors.extend(f"{folder} links {b}, which is no layer of this build" for b in unknown)
        numbers[folder] = 1 + max((number(b) for b in graph[folder][1] if b in graph), default=0)
        visiting.pop()
        return numbers[folder]

    for folder in graph:
        number(folder)
    return numbers, errors


def below(graph, folder):
    """Every layer that folder links, directly or through another."""
    seen, todo = set(), list(graph[folder][1])
    while todo:
        b = todo.pop()
        if b not in seen:
            seen.add(b)
            todo += graph[b][1] if b in graph else []
    return seen


def check_comments(graph, numbers, root):
    errors = []
    for folder, (declared_in, _) in graph.items():
        try:
            with open(os.path.join(root, declared_in), encoding="utf-8") as f:
                found = LAYER_COMMENT.match(f.read())
        except OSError as e:
            errors.append(f"{declared_in}: cannot read it: {e.strerror}")
            continue
        if not found:
            errors.append(f"{declared_in}: does not open with '# Layer {numbers[folder]}:' for {folder}")
        elif int(found.group(1)) != numbers[folder]:
            errors.append(f"{declared_in}: says Layer {found.group(1)}, but {folder} is layer {numbers[folder]}")
    return errors


def folder_of(graph, path):
    """The layer or tool folder that a repository-relative path lies in, or None."""
    for name in sorted(graph, key=len, reverse=True):
        if path == name or path.startswith(name + "/"):
            return name
    top = path.split("/", 1)[0]
    return top if top in TOOLS else None


def check_tree(graph, root):
    allowed = {name: below(graph, name) | {name} for name in graph}
    errors = []
    for folder in list(graph) + TOOLS:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for file in sorted(files):
                if not file.endswith(SOURCE):
                    continue
                path = os.path.relpath(os.path.join(directory, file), root)
                if folder_of(graph, path) != folder:
                    continue  # a subfolder that is a layer of its own
                with open(os.path.join(root, path), encoding="utf-8") as f:
                    text = f.read()
                for included in INCLUDE.findall(text):
                    target = folder_of(graph, included)
                    if target is None:
                        # A folder this build leaves out (the web build's are
                        # fewer) may be a tool's to include, never a layer's.
                        elsewhere = "/" in included and os.path.isdir(os.path.join(root, os.path.dirname(included)))
                        if folder not in TOOLS and elsewhere:
                            errors.append(f"{path}: includes {included}: {folder} does not link it")
                        elif "/" in included and not elsewhere:
                            errors.append(f"{path}: includes {included}, which is in no known folder")
                    elif folder not in TOOLS and target not in allowed[folder]:
                        errors.append(f"{path}: includes {included}: {folder} may not depend on {target}")
    return errors


def main(argv):
    if not 1 <= len(argv) <= 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    try:
        graph = read_graph(argv[0])
    except (OSError, ValueError) as e:
        print(f"check_layers: cannot read the layer graph {argv[0]}: {e}; configure the build again", file=sys.stderr)
        return 2
    numbers, errors = number_layers(graph)
    errors += check_comments(graph, numbers, root) + check_tree(graph, root)
    for e in errors:
        print(e)
    order = sorted(graph, key=lambda f: numbers[f])
    print("layers: " + ", ".join(f"{numbers[f]} {f}" for f in order))
    print(f"layers: {'no include runs upward' if not errors else f'{len(errors)} problem(s)'}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
