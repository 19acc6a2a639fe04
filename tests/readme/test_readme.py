"""The README as a Markdown renderer shows it (Debian's cmark): every line that
starts like a heading is a heading of the page, and every picture is shown, so
that no stray fence turns the rest of the page into code."""

import html
import os
import re
import subprocess
import unittest

README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
CMARK = os.environ.get("CMARK", "cmark")

SOURCE_HEADING = re.compile(r"^(#{1,6}) +(.*?)(?: +#+)? *$", re.MULTILINE)
SOURCE_PICTURE = re.compile(r"!\[[^\]]*\]\(([^)\s]+)\)")
PAGE_HEADING = re.compile(r"<h([1-6])>(.*?)</h\1>", re.DOTALL)
PAGE_PICTURE = re.compile(r'<img src="([^"]*)"')
TAG = re.compile(r"<[^>]+>")


def source_parts(text):
    """The headings and pictures that the text means to have, read line by line."""
    headings = [(len(level), title) for level, title in SOURCE_HEADING.findall(text)]
    return headings, SOURCE_PICTURE.findall(text)


def page_parts(text):
    """The headings and pictures of the page that cmark renders from the text."""
    page = subprocess.run([CMARK], input=text, capture_output=True, text=True, check=True).stdout
    headings = [(int(level), html.unescape(TAG.sub("", title)).replace("`", ""))
                for level, title in PAGE_HEADING.findall(page)]
    return headings, [html.unescape(src) for src in PAGE_PICTURE.findall(page)]


def plain(headings):
    return [(level, title.replace("`", "")) for level, title in headings]


class ReadmeTest(unittest.TestCase):
    def assert_renders_as_written(self, text):
        headings, pictures = source_parts(text)
        page_headings, page_pictures = page_parts(text)
        self.assertEqual(page_headings, plain(headings), "the page's headings are the README's")
        self.assertEqual(page_pictures, pictures, "every picture is shown")

    def test_the_readme_renders_with_its_own_headings_and_pictures(self):
        with open(README, encoding="utf-8") as f:
            text = f.read()
        self.assertGreater(len(source_parts(text)[0]), 3)
        self.assert_renders_as_written(text)

    def test_a_stray_fence_is_caught(self):
        broken = "# Title\n\n```\nmake run\n``` then text\n\n## Later\n\n![a picture](p.png)\n"
        with self.assertRaises(AssertionError):
            self.assert_renders_as_written(broken)
        self.assert_renders_as_written(broken.replace("``` then text", "```\n\nthen text"))


if __name__ == "__main__":
    unittest.main()
