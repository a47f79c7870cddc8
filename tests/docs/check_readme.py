#!/usr/bin/python3
"""Runs what README.md and the user guide in docs/ show, so that they cannot go stale.

- Every ```console block: each line "$ command" is run and the lines after it, up
  to the next "$ " line, are its expected output (standard output; add 2>&1 to a
  command to take its error output too). A "…" in an expected line stands for any
  text, for file names and line numbers. Commands are build/bin/xlhost (with any
  path under build/ taken from this build) and scripts/price (run with this build).
- Every X_Brantel formula with literal arguments anywhere else in a page is
  evaluated and must give a result table (one that names ranges or cells, as
  a worksheet would, is not).
- Every picture a page shows exists (its path taken from the page's folder), and
  docs/value-surface.png is the picture that scripts/price draws.
- Every message in the table after the marker "<!-- messages -->" (on one of the
  pages) must appear in the output of some console block of any page, or, when its
  row says "not reachable", in the sources (or Boost's headers, for the root
  finder's messages).

    check_readme.py --readme README.md [--docs DIR] --source DIR --build DIR"""

import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
from pathlib import Path

ELLIPSIS = "…"


class Command:
    def __init__(self, page, line_number, text, expected):
        self.page = page
        self.line_number = line_number
        self.text = text
        self.expected = expected
        self.output = ""
        self.failure = None


def console_blocks(lines, page):
    """(start line, lines) of every ```console block."""
    blocks, current, start = [], None, 0
    for number, line in enumerate(lines, 1):
        if current is None and line.strip() == "```console":
            current, start = [], number + 1
        elif current is not None and line.strip() == "```":
            blocks.append((start, current))
            current = None
        elif current is not None:
            current.append(line)
    if current is not None:
        raise SystemExit("%s: a ```console block that starts on line %d is not closed" % (page, start - 1))
    return blocks


def commands_of(blocks, page):
    commands = []
    for start, block in blocks:
        for offset, line in enumerate(block):
            if line.startswith("$ "):
                commands.append(Command(page, start + offset, line[2:], []))
            elif commands and commands[-1].line_number >= start:
                commands[-1].expected.append(line)
            else:
                raise SystemExit("%s line %d: output before any \"$ \" command" % (page, start + offset))
    return commands


def argument_vector(command, source, build):
    words = shlex.split(command.text)
    merge = bool(words) and words[-1] == "2>&1"
    if merge:
        words.pop()
    words = [str(build / w[len("build/"):]) if w.startswith("build/") else w for w in words]
    environment = dict(os.environ)
    if command.text.startswith("build/bin/xlhost"):
        pass
    elif command.text.startswith("scripts/price"):
        words[0] = str(source / "scripts/price")
        environment.update(BRANTEL_BUILD=str(build), BRANTEL_NO_BUILD="1")
    else:
        raise ValueError("only build/bin/xlhost and scripts/price commands can be checked")
    return words, merge, environment


def run(command, source, build):
    try:
        words, merge, environment = argument_vector(command, source, build)
        done = subprocess.run(words, cwd=source, env=environment, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT if merge else subprocess.PIPE, text=True, timeout=600)
    except (ValueError, OSError, subprocess.TimeoutExpired) as e:
        command.failure = str(e)
        return
    # This build's paths read as the page's.
    command.output = done.stdout.replace(str(build) + "/", "build/")
    actual = trimmed(command.output.split("\n"))
    expected = trimmed(command.expected)
    if len(actual) != len(expected) or not all(matches(e, a) for e, a in zip(expected, actual)):
        command.failure = "the output differs:\n" + difference(expected, actual)
        if not merge and done.stderr:
            command.failure += "\n(error output: " + done.stderr.strip()[:500] + ")"


def trimmed(lines):
    lines = [line.rstrip() for line in lines]
    while lines and not lines[-1]:
        lines.pop()
    return lines


def pattern(text):
    return ".*".join(re.escape(part) for part in text.split(ELLIPSIS))


def matches(expected, actual):
    return re.fullmatch(pattern(expected), actual) is not None


def difference(expected, actual):
    out = []
    for k in range(max(len(expected), len(actual))):
        e = expected[k] if k < len(expected) else "(nothing)"
        a = actual[k] if k < len(actual) else "(nothing)"
        if k >= len(expected) or k >= len(actual) or not matches(e, a):
            out.append("  line %d\n    shown:  %s\n    actual: %s" % (k + 1, e, a))
    return "\n".join(out[:10])


def formulas_outside(lines, blocks):
    """X_Brantel formulas with literal arguments outside the console blocks."""
    inside = set()
    for start, block in blocks:
        inside.update(range(start, start + len(block)))
    found = []
    for number, line in enumerate(lines, 1):
        if number in inside:
            continue
        for match in re.finditer(r'=X_Brantel\("', line):
            depth, end = 0, None
            for k in range(match.start() + len("=X_Brantel"), len(line)):
                depth += {"(": 1, ")": -1}.get(line[k], 0)
                if depth == 0:
                    end = k + 1
                    break
            if end is None:
                found.append((number, line[match.start():], "the formula is not closed on its line"))
            elif literal(line[match.start():end]):
                found.append((number, line[match.start():end], None))
    return found


def literal(formula):
    """Whether a formula's arguments are literals, not names or cell references."""
    arguments = re.sub(r'"[^"]*"', '""', formula[formula.index("(") + 1:])
    return all(word in ("TRUE", "FALSE") for word in re.findall(r"\b[A-Za-z_][A-Za-z_0-9]*", arguments))


def evaluate_formulas(formulas, build, page):
    failures = []
    for number, formula, problem in formulas:
        if problem:
            failures.append("%s line %d: %s: %s" % (page, number, formula, problem))
            continue
        done = subprocess.run([str(build / "bin/xlhost"), "--json", str(build / "bin/brantel.so"), formula],
                              capture_output=True, text=True, timeout=600)
        results = [json.loads(line) for line in done.stdout.splitlines() if line.startswith("{")]
        if done.returncode != 0 or not results or results[-1].get("type") != "array":
            failures.append("%s line %d: %s gives no table: %s %s" %
                            (page, number, formula, done.stdout.strip()[:300], done.stderr.strip()[:300]))
    return failures


def messages(lines):
    """(line, message, reachable) of the rows of the table after "<!-- messages -->"."""
    rows, inside = [], False
    for number, line in enumerate(lines, 1):
        if line.strip() == "<!-- messages -->":
            inside = True
            continue
        if inside:
            if not line.startswith("|"):
                if rows:
                    break
                continue
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            quoted = re.match(r"^`([^`]+)`", cells[0])
            if quoted:
                rows.append((number, quoted.group(1), "not reachable" not in line))
    return rows


def in_sources(message, source):
    needle = re.compile(pattern(message))
    places = [source / "Source", source / "pontix", source / "addin", Path("/usr/include/boost/math/tools")]
    for place in places:
        for path in place.rglob("*"):
            if path.suffix in (".cpp", ".h", ".hpp") and needle.search(path.read_text(errors="replace")):
                return True
    return False


def check_pictures(text, folder, page):
    """Every picture the page shows exists."""
    return ["%s shows %s, which does not exist" % (page, path)
            for path in re.findall(r"!\[[^\]]*\]\(([^)]+)\)", text) if not (folder / path).is_file()]


def check_surface(source, build, price_ran):
    """docs/value-surface.png is the picture scripts/price draws."""
    failures = []
    shown, drawn = source / "docs/value-surface.png", build / "value-surface.png"
    if price_ran and shown.is_file():
        import matplotlib.image
        a, b = matplotlib.image.imread(str(shown)), matplotlib.image.imread(str(drawn))
        if a.shape != b.shape or abs(a - b).mean() > 0.01:
            failures.append("docs/value-surface.png is not the picture scripts/price draws now: copy %s there" % drawn)
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--readme", type=Path, required=True)
    parser.add_argument("--docs", type=Path, help="the user guide's folder: its *.md pages are checked too")
    parser.add_argument("--source", type=Path, required=True)
    parser.add_argument("--build", type=Path, required=True)
    options = parser.parse_args()
    source, build = options.source.resolve(), options.build.resolve()
    paths = [options.readme.resolve()] + (sorted(options.docs.resolve().glob("*.md")) if options.docs else [])
    pages = []
    for path in paths:
        name = str(path.relative_to(source)) if path.is_relative_to(source) else str(path)
        lines = path.read_text(encoding="utf-8").split("\n")
        blocks = console_blocks(lines, name)
        pages.append((name, path, lines, blocks, commands_of(blocks, name)))
    commands = [c for page in pages for c in page[4]]
    failures = []
    if not commands:
        failures.append("README.md shows no ```console commands")
    workers = max(1, min(4, os.cpu_count() or 1))
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        list(pool.map(lambda c: run(c, source, build), commands))
        formulas = [(name, formulas_outside(lines, blocks)) for name, _, lines, blocks, _ in pages]
        evaluated = [pool.submit(evaluate_formulas, found, build, name) for name, found in formulas]
        for done in evaluated:
            failures += done.result()
    for c in commands:
        print("%s line %d: $ %s: %s" % (c.page, c.line_number, c.text[:90], "FAILED" if c.failure else "ok"))
        if c.failure:
            failures.append("%s line %d: $ %s\n%s" % (c.page, c.line_number, c.text, c.failure))
    print("%d formulas outside the console blocks evaluated" % sum(len(found) for _, found in formulas))

    for name, path, lines, _, _ in pages:
        failures += check_pictures("\n".join(lines), path.parent, name)
    price_ran = any(c.text.startswith("scripts/price") and not c.failure for c in commands)
    failures += check_surface(source, build, price_ran)

    shown = "\n".join(c.output for c in commands)
    tables = [(name, messages(lines)) for name, _, lines, _, _ in pages]
    tables = [(name, rows) for name, rows in tables if rows]
    if len(tables) != 1:
        failures.append("one page must have the message table after <!-- messages -->, found %d" % len(tables))
    for name, table in tables:
        for number, message, reachable in table:
            if reachable and not re.search(pattern(message), shown):
                failures.append("%s line %d: the message `%s` appears in no console block's output" %
                                (name, number, message))
            elif not reachable and not in_sources(message, source):
                failures.append("%s line %d: the message `%s` is in none of the sources" % (name, number, message))
        print("%d messages checked" % len(table))

    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
