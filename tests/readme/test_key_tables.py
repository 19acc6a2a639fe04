"""The key tables of the README and of the man page gravbox(6) against the
program's own command table (printed by the program named in COMMAND_TABLE):
the same keys in the same order, each with the table's meaning."""

import os
import re
import subprocess
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
README = os.path.join(ROOT, "README.md")
MAN_PAGE = os.path.join(ROOT, "packaging", "gravbox.6")

README_ROW = re.compile(r"^\| `(.)` \| (.*?) \|$")


def command_table():
    """[(key, label, meaning, has_button)] in command order."""
    text = subprocess.run([os.environ["COMMAND_TABLE"]], capture_output=True, text=True, check=True).stdout
    rows = [line.split("\t") for line in text.splitlines()]
    return [(key, label, meaning, button == "1") for key, label, meaning, button in rows]


def readme_keys(text):
    """[(key, what it does)] from the table under the README's "## Keys"."""
    section = text.split("\n## Keys\n", 1)[1].split("\n## ", 1)[0]
    return [m.groups() for m in map(README_ROW.match, section.splitlines()) if m]


def man_page_keys(text):
    """[(key, its paragraph)] from the .TP entries of the man page's KEYS section."""
    section = text.split("\n.SH KEYS\n", 1)[1].split("\n.SH ", 1)[0]
    entries = []
    for entry in section.split("\n.TP\n")[1:]:
        tag, _, body = entry.partition("\n")
        entries.append((tag.removeprefix(".B "), body))
    return entries


def differences(table, readme, man_page):
    """What the two documents say otherwise than the table, one line each."""
    found = []
    keys = [key for key, _, _, _ in table]
    if [key for key, _ in readme] != keys:
        found.append(f"README keys {[k for k, _ in readme]}, the program's {keys}")
    if [key for key, _ in man_page] != keys:
        found.append(f"gravbox(6) keys {[k for k, _ in man_page]}, the program's {keys}")
    meanings = {key: meaning for key, _, meaning, _ in table}
    for key, said in readme:
        if said != meanings.get(key):
            found.append(f"README: {key}: '{said}', the program's '{meanings.get(key)}'")
    for key, body in man_page:
        meaning = meanings.get(key, "")
        # The man page says it as a sentence, and may go on to say more.
        sentence = meaning[:1].upper() + meaning[1:]
        if not meaning or not re.match(re.escape(sentence) + r"[ .:,]", body.replace("\n", " ")):
            found.append(f"gravbox(6): {key}: '{body.splitlines()[0]}' does not begin with '{sentence}'")
    return found


class KeyTablesTest(unittest.TestCase):
    def setUp(self):
        self.table = command_table()
        with open(README, encoding="utf-8") as f:
            self.readme = readme_keys(f.read())
        with open(MAN_PAGE, encoding="utf-8") as f:
            self.man_page = man_page_keys(f.read())

    def test_the_command_table_has_the_nine_keys(self):
        self.assertEqual("".join(key for key, _, _, _ in self.table), "gtcfesphx")

    def test_the_readme_and_the_man_page_say_what_the_program_does(self):
        self.assertEqual(differences(self.table, self.readme, self.man_page), [])

    def test_a_document_out_of_step_is_caught(self):
        # A row swapped, a meaning reworded, a key left out: each is seen.
        swapped = [self.readme[1], self.readme[0]] + self.readme[2:]
        self.assertTrue(differences(self.table, swapped, self.man_page))
        reworded = [(k, "halt / resume" if k == "h" else said) for k, said in self.readme]
        self.assertTrue(differences(self.table, reworded, self.man_page))
        shortened = [(k, body.replace("Exit", "Quit")) for k, body in self.man_page]
        self.assertTrue(differences(self.table, self.readme, shortened))
        self.assertTrue(differences(self.table, self.readme, self.man_page[:-1]))


if __name__ == "__main__":
    unittest.main()
