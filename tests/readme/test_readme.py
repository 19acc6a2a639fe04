"""The README as a Markdown renderer shows it (Debian's cmark-gfm with its table
extension, as GitHub renders): every line that starts like a heading is a
heading of the page, every picture is shown, so that no stray fence turns the
rest of the page into code, and every table is a table with all its rows, not
a paragraph of pipes."""

import html
import os
import re
import subprocess
import unittest

README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
CMARK = os.environ.get("CMARK", "cmark-gfm")

SOURCE_HEADING = re.compile(r"^(#{1,6}) +(.*?)(?: +#+)? *$", re.MULTILINE)
SOURCE_PICTURE = re.compile(r"!\[[^\]]*\]\(([^)\s]+)\)")
PAGE_HEADING = re.compile(r"<h([1-6])>(.*?)</h\1>", re.DOTALL)
PAGE_PICTURE = re.compile(r'<img src="([^"]*)"')
# A table's header row followed by its delimiter row (| --- | :-: |), and its body rows.
SOURCE_TABLE = re.compile(r"^\|.*\|\n\|(?: *:?-+:? *\|)+\n((?:\|.*\|\n)*)", re.MULTILINE)
PAGE_TABLE = re.compile(r"<table>(.*?)</table>", re.DOTALL)
TAG = re.compile(r"<[^>]+>")


def source_parts(text):
    """The headings, pictures and tables (rows, header included) that the text
    means to have, read line by line."""
    headings = [(len(level), title) for level, title in SOURCE_HEADING.findall(text)]
    tables = [1 + body.count("\n") for body in SOURCE_TABLE.findall(text)]
    return headings, SOURCE_PICTURE.findall(text), tables


def page_parts(text):
    """The headings, pictures and tables of the page that cmark-gfm renders from the text."""
    page = subprocess.run([CMARK, "-e", "table"], input=text, capture_output=True, text=True, check=True).stdout
    headings = [(int(level), html.unescape(TAG.sub("", title)).replace("`", ""))
                for level, title in PAGE_HEADING.findall(page)]
    tables = [table.count("<tr>") for table in PAGE_TABLE.findall(page)]
    return headings, [html.unescape(src) for src in PAGE_PICTURE.findall(page)], tables


def plain(headings):
    return [(level, title.replace("`", "")) for level, title in headings]


class ReadmeTest(unittest.TestCase):
    def assert_renders_as_written(self, text):
        headings, pictures, tables = source_parts(text)
        page_headings, page_pictures, page_tables = page_parts(text)
        self.assertEqual(page_headings, plain(headings), "the page's headings are the README's")
        self.assertEqual(page_pictures, pictures, "every picture is shown")
        self.assertEqual(page_tables, tables, "every table is shown as a table, with all its rows")

    def test_the_readme_renders_with_its_own_headings_and_pictures(self):
        with open(README, encoding="utf-8") as f:
            text = f.read()
        headings, _, tables = source_parts(text)
        self.assertGreater(len(headings), 3)
        self.assertGreater(len(tables), 1)
        self.assert_renders_as_written(text)

    def test_a_stray_fence_is_caught(self):
        broken = "# Title\n\n```\nmake run\n``` then text\n\n## Later\n\n![a picture](p.png)\n"
        with self.assertRaises(AssertionError):
            self.assert_renders_as_written(broken)
        self.assert_renders_as_written(broken.replace("``` then text", "```\n\nthen text"))

    def test_a_table_that_does_not_render_is_caught(self):
        table = "# Title\n\n| Key | What |\n| --- | --- |\n| `g` | gauges |\n| `t` | trails |\n"
        self.assert_renders_as_written(table)
        with self.assertRaises(AssertionError):  # a delimiter row short of a cell: a paragraph of pipes
            self.assert_renders_as_written(table.replace("| --- | --- |", "| --- |"))


if __name__ == "__main__":
    unittest.main()
