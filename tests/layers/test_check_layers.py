#!/usr/bin/env python3
"""check_layers.py on a small tree of its own: what it lets through and what it names."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

# base <- left, right <- top: top reaches base only through left and right.
GRAPH = "# folder, CMake file, links\nbase\tbase/CMakeLists.txt\nleft\tleft/CMakeLists.txt\tbase\n" \
        "right\tright/CMakeLists.txt\tbase\ntop\ttop/CMakeLists.txt\tleft\tright\n"
COMMENTS = {"base": 1, "left": 2, "right": 2, "top": 3}


class CheckLayers(unittest.TestCase):
    def check(self, sources, graph=GRAPH, comments=None):
        """Runs the check on a tree of the given files; its exit status and output."""
        with tempfile.TemporaryDirectory() as root:
            for folder, number in (comments or COMMENTS).items():
                os.makedirs(os.path.join(root, folder), exist_ok=True)
                with open(os.path.join(root, folder, "CMakeLists.txt"), "w", encoding="utf-8") as f:
                    f.write(f"# Layer {number}: the {folder} layer\n" if number else "# no number\n")
            for path, text in sources.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            with open(os.path.join(root, "layers.txt"), "w", encoding="utf-8") as f:
                f.write(graph)
            r = subprocess.run([sys.executable, CHECK, os.path.join(root, "layers.txt"), root],
                               capture_output=True, text=True, check=False)
            return r.returncode, r.stdout

    def test_includes_downward_directly_or_through_a_layer_pass(self):
        status, out = self.check({"top/a.cpp": '#include "top/a.h"\n#include "left/l.h"\n#include "base/b.h"\n',
                                  "left/l.h": '#include "base/b.h"\n#include <vector>\n',
                                  "tests/t.cpp": '#include "top/a.h"\n#include "fixture.h"\n'})
        self.assertEqual(status, 0, out)
        self.assertIn("layers: 1 base, 2 left, 2 right, 3 top", out)

    def test_each_wrong_include_is_named(self):
        cases = [
            ({"base/b.cpp": '#include "left/l.h"\n'}, "base/b.cpp: includes left/l.h: base may not depend on left"),
            ({"left/l.cpp": '#include "right/r.h"\n'}, "left/l.cpp: includes right/r.h: left may not depend on right"),
            ({"left/l.cpp": '#  include "tests/t.h"\n'}, "left/l.cpp: includes tests/t.h: left may not depend on tests"),
            ({"top/a.cpp": '#include "gone/x.h"\n'}, "top/a.cpp: includes gone/x.h, which is in no known folder"),
            ({"tests/t.cpp": '#include "gone/x.h"\n'}, "tests/t.cpp: includes gone/x.h, which is in no known folder"),
            # A folder that this build leaves out: a tool may include it, a layer may not.
            ({"other/o.h": "", "top/a.cpp": '#include "other/o.h"\n'},
             "top/a.cpp: includes other/o.h: top does not link it"),
        ]
        for sources, message in cases:
            with self.subTest(message):
                status, out = self.check(sources)
                self.assertEqual(status, 1, out)
                self.assertIn(message, out.splitlines())
        self.assertEqual(self.check({"other/o.h": "", "tests/t.cpp": '#include "other/o.h"\n'})[0], 0)

    def test_layer_comments_must_give_the_number(self):
        status, out = self.check({}, comments={**COMMENTS, "right": 3, "top": 0})
        self.assertEqual(status, 1, out)
        self.assertIn("right/CMakeLists.txt: says Layer 3, but right is layer 2", out)
        self.assertIn("top/CMakeLists.txt: does not open with '# Layer 3:' for top", out)

    def test_links_in_a_circle_are_named(self):
        status, out = self.check({}, graph=GRAPH.replace("base\tbase/CMakeLists.txt\n",
                                                         "base\tbase/CMakeLists.txt\ttop\n"))
        self.assertEqual(status, 1, out)
        self.assertIn("layer links run in a circle: base -> top -> left -> base", out)


if __name__ == "__main__":
    unittest.main()
