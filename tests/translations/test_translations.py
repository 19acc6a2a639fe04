"""The desktop entry and the AppStream metadata as the build merged them with
po/ (in the folder STAGED names): every language of po/LINGUAS in both,
both clean to their validators, and po/ itself whole: its template what
xgettext finds in the two sources, every catalogue translating all of it."""

import glob
import os
import re
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
PO = os.path.join(ROOT, "po")
SOURCES = ["packaging/gravbox.desktop.in", "packaging/gravbox.metainfo.xml.in"]
LANG = "{http://www.w3.org/XML/1998/namespace}lang"


def run(*command):
    return subprocess.run(command, capture_output=True, text=True, cwd=ROOT)


def languages():
    with open(os.path.join(PO, "LINGUAS"), encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


def msgids(pot_text):
    """The messages of a template, in order, without the header."""
    ids = []
    for block in re.findall(r'^msgid ((?:".*"\n)+)msgstr', pot_text, re.M):
        text = "".join(re.findall(r'"(.*)"', block))
        if text:
            ids.append(text)
    return ids


class Translations(unittest.TestCase):
    def test_the_desktop_entry_names_and_comments_in_every_language_and_is_valid(self):
        entry = os.path.join(os.environ["STAGED"], "gravbox.desktop")
        with open(entry, encoding="utf-8") as f:
            keys = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        for lang in languages():
            for key in ("Name", "GenericName", "Comment", "Keywords"):
                self.assertIn("%s[%s]" % (key, lang), keys)
            self.assertNotEqual(keys["Comment[%s]" % lang], keys["Comment"], lang)
        result = run("desktop-file-validate", entry)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

    def test_the_metadata_in_every_language_and_valid_but_for_the_placeholder_id(self):
        (metainfo,) = glob.glob(os.path.join(os.environ["STAGED"], "*.metainfo.xml"))
        root = ElementTree.parse(metainfo).getroot()
        for lang in languages():
            for path in ("summary", "description/p", "description/ul/li", "screenshots/screenshot/caption",
                         "keywords/keyword", "releases/release/description/p"):
                self.assertTrue([e for e in root.findall(path) if e.get(LANG) == lang], "%s in %s" % (path, lang))
        # The names stay as they are.
        self.assertEqual([e.get(LANG) for e in root.findall("name") + root.findall("developer_name")], [None, None])
        result = run("appstreamcli", "validate", "--no-net", "--pedantic", metainfo)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        issues = [line for line in result.stdout.splitlines() if re.match(r"^[EWIP]: ", line)]
        self.assertEqual([line.split()[2] for line in issues], ["cid-maybe-not-rdns"], result.stdout)

    def test_the_template_is_what_the_sources_hold_and_every_catalogue_translates_all_of_it(self):
        with tempfile.TemporaryDirectory() as scratch:
            fresh = os.path.join(scratch, "gravbox.pot")
            result = run("xgettext", "--from-code=UTF-8", "-o", fresh, *SOURCES)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(fresh, encoding="utf-8") as f:
                found = msgids(f.read())
        with open(os.path.join(PO, "gravbox.pot"), encoding="utf-8") as f:
            self.assertEqual(msgids(f.read()), found, "po/gravbox.pot: run xgettext again (po/LINGUAS says how)")
        for lang in languages():
            po = os.path.join(PO, lang + ".po")
            with open(po, encoding="utf-8") as f:
                self.assertEqual(msgids(f.read()), found, lang)
            result = run("msgfmt", "--check", "--statistics", "-o", os.devnull, po)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertRegex(result.stderr.strip(), r"^%d translated messages\.$" % len(found), lang)


if __name__ == "__main__":
    unittest.main()
