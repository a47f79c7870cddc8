#!/usr/bin/python3
"""The message table's completeness check: what it reads as a raised text's
fixed words, and which table rows it takes as covering one."""

import re
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import check_message_table as check  # noqa: E402

W = check.WILD


class RaisedTextShapes(unittest.TestCase):
    def test_fixed_words_and_runtime_parts(self):
        cases = [
            ('"interpolation failed"', ["interpolation failed"]),
            ('label + " is blank"', [W, " is blank"]),
            ('"the grid " "is too large"', ["the grid is too large"]),
            ('std::string("dates: a \\"") + name + "\\" has no dates"', ['dates: a "', W, '" has no dates']),
            ('"price " + exactText(price) + " is below the " + option + "\'s lower bound"',
             ["price ", W, " is below the ", W, "'s lower bound"]),
            ('std::string(kind == a ? "an " : "a ") + name + " has no barriers"', [W, " has no barriers"]),
            ('text', [W]),
        ]
        for expression, expected in cases:
            with self.subTest(expression=expression):
                self.assertEqual(check.shape(expression), expected)

    def test_raise_sites_are_read_across_lines_and_comments(self):
        code = check.strip_comments('raiseError("a text, "  // not (this)\n'
                                    '           "that goes on" + n);\n'
                                    'PONTIX_RAISE(where, "Not a string");\n')
        found = []
        for match in re.finditer(r"\b(raiseError|PONTIX_RAISE)\s*\(", code):
            parts, _ = check.arguments(code, match.end() - 1)
            found.append(check.shape(parts[check.RAISERS[match.group(1)]]))
        self.assertEqual(found, [["a text, that goes on", W], ["Not a string"]])


class TableCoverage(unittest.TestCase):
    def test_which_rows_cover_a_text(self):
        raised = [W, " must be between 0 and 1000 a year, got ", W]
        generic = [W, " is blank"]
        cases = [
            # a row of the text with its runtime parts filled in
            (raised, "model: jump intensity (row 10) must be between 0 and 1000 a year, got …", True),
            # a row that abbreviates the text's tail but keeps its main words
            ([W, ": the work is too large: ", W, " node-steps, at most ", W, " (about ten minutes of one core): use fewer"],
             "settings: the work is too large: … node-steps, at most … (about ten minutes of one core): …", True),
            # a row that reads as another text
            (raised, "model: jump mean (row 11) must be between -5 and 5 (a log-jump), got …", False),
            # rows of wildcards and little words say nothing about the text
            (raised, "…", False),
            (raised, "… (row …, column …) is …", False),
            # the text's words must be the row's, not only compatible with it
            (["GMRES not converged at time step ", W], "GMRES not converged", False),
            (generic, "model: interest rate (row 2) is blank", True),
        ]
        for pieces, row, expected in cases:
            with self.subTest(row=row):
                self.assertEqual(check.covered(pieces, [row]), expected)

    def test_the_table_is_read_from_the_marked_rows_only(self):
        with tempfile.TemporaryDirectory() as where:
            page = Path(where) / "page.md"
            page.write_text("| `before the marker` | x |\n\n<!-- messages -->\n| the cell shows | why |\n|---|---|\n"
                            "| `first … text` | likewise `second text` |\n\nafter the table\n| `not a row of it` |\n")
            self.assertEqual(check.table_texts([page]), ["first … text", "second text"])
            page.write_text("no table here\n")
            self.assertIsNone(check.table_texts([page]))


if __name__ == "__main__":
    unittest.main()
